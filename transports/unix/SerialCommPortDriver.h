#pragma once

// The serial port behind the main window and behind the trial opening of "Serial ports...":
// QSerialPort with the link's line settings (SerialLine.h) on the device of its port number
// (PortDevice.h).

#include "CommPortDriver.h"
#include "PortDevice.h"

#include <QSerialPort>
#include <QString>

class SerialCommPortDriver : public CommPortDriver
{
    Q_OBJECT
public:
    explicit SerialCommPortDriver(QObject* parent = nullptr);
    ~SerialCommPortDriver() override;

    void SetPortNumber(int n) override;
    bool Open() override;
    // Opens device rather than the port number's; true when it is open. Opening takes no time
    // here, so the port is never in the opening state.
    bool OpenDevice(const QString& device);
    QString OpenFailure() const override;
    bool IsOpen() const override;
    void Write(const QByteArray& bytes) override;
    void Close() override;
    int OpenPortNumber() const override;
    QString OpenDeviceName() const override;

private:
    void DeliverReceivedBytes();
    void PortErrorOccurred(QSerialPort::SerialPortError error);
    // The system's reason why the open port's device went away.
    QString LossReason() const;

    QSerialPort* Port = nullptr;
    int PortNumber = 0;
    QString Device; // the device of the last opening
    QString LastOpenFailure;
};
