#pragma once

// The serial port behind the main window, on the Win32 communications functions: 9600 baud,
// 8 data bits, no parity, one stop bit, no handshake, DTR raised and RTS not, on the device of its
// port number (PortDevice.h). While the port is open a 50 ms timer polls it: each poll reads
// what has arrived, without waiting, and hands it to the data event. Reading by polling needs
// nothing but ReadFile, so it works on every serial device Windows or Wine offers, including
// those that never signal received characters.

#include "CommPortDriver.h"
#include "PortDevice.h"

#include <QString>

class QTimer;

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
    QString OpenFailure() const override { return Failure; }

private:
    void Poll();

    // The port's file handle (a Win32 HANDLE); null while closed.
    void* Handle = nullptr;
    QString DeviceName; // the device of the last opening
    QString Failure;    // why the last opening failed
    QTimer* PollTimer = nullptr;
    int PortNumber = 0;
};
