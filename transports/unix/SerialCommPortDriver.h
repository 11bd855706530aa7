#pragma once

// A serial device as a port, behind the main window and behind the trial opening of "Serial
// ports...": QSerialPort with the link's line settings (SerialLine.h). Opening takes no time
// here: Open() emits Opened() or OpenFailed() before it returns.

#include "CommPortDriver.h"

#include <QSerialPort>
#include <QString>

class SerialCommPortDriver : public CommPortDriver
{
    Q_OBJECT
public:
    // device: the device text of the port, such as "/dev/ttyUSB0".
    explicit SerialCommPortDriver(const QString& device, QObject* parent = nullptr);
    ~SerialCommPortDriver() override;

    // The device names the port; the number is only reported back while open.
    void SetPortNumber(int n) override;
    void Open() override;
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
    const QString Device;
};
