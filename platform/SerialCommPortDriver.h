#pragma once

// The serial port behind the main window: QSerialPort at 9600 8N1, no handshake, DTR raised.

#include "CommPortDriver.h"

class QSerialPort;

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

private:
    QSerialPort* Port = nullptr;
    int PortNumber = 0;
};
