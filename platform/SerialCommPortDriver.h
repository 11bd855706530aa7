#pragma once

// The serial port behind the main window: QSerialPort at 9600 baud, 8 data bits, no parity, one
// stop bit, no handshake, DTR raised and RTS not. Port n is the device that the settings value
// "PortDevice<n>" names, so that a USB adapter or a /dev/serial/by-id/ name can serve as any COM
// number; without that value it is the platform's own name for COMn.

#include "CommPortDriver.h"

#include <QSerialPort>
#include <QString>

class QSettings;

// The platform's own name for port n: "COMn" on Windows, "/dev/ttyS<n-1>" elsewhere.
QString DefaultPortDeviceName(int n);
// The device of port n: the string value "PortDevice<n>" of settings when present, else the
// platform's own name.
QString PortDeviceName(int n, const QSettings& settings);
// Opens device on port with the line settings above, DTR raised and both buffers emptied; false,
// with the port's error, when it fails.
bool OpenSerialLine(QSerialPort& port, const QString& device);

class SerialCommPortDriver : public CommPortDriver
{
    Q_OBJECT
public:
    explicit SerialCommPortDriver(QObject* parent = nullptr);
    ~SerialCommPortDriver() override;

    void SetPortNumber(int n) override;
    bool Open() override;
    bool IsOpen() const override;
    void Write(const QByteArray& bytes) override;
    void Close() override;
    int OpenPortNumber() const override;
    QString OpenDeviceName() const override;

private:
    void DeliverReceivedBytes();
    void PortErrorOccurred(QSerialPort::SerialPortError error);

    QSerialPort* Port = nullptr;
    int PortNumber = 0;
    QString Device; // the device of the last opening
};
