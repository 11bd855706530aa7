#pragma once

// The serial port behind the main window: QSerialPort with the link's line settings (SerialLine.h)
// on the device of its port number (PortDevice.h).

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
