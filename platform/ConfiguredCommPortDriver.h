#pragma once

// The port behind the window's port number, of the kind that the number's device text names
// (PortDevice<n>, read at each opening): a network serial server for a "tcp://" or "rfc2217://"
// address, a serial device for anything else. The kind is chosen anew while the port is closed,
// so a changed setting or port number takes effect at the next opening.

#include "CommPortDriver.h"

#include <memory>

class ConfiguredCommPortDriver : public CommPortDriver
{
    Q_OBJECT
public:
    explicit ConfiguredCommPortDriver(QObject* parent = nullptr);
    ~ConfiguredCommPortDriver() override;

    void SetPortNumber(int n) override;
    bool Open() override;
    bool IsOpen() const override;
    bool IsOpening() const override;
    void Write(const QByteArray& bytes) override;
    void Close() override;
    int OpenPortNumber() const override;
    QString OpenDeviceName() const override;
    QString OpenFailure() const override;

private:
    bool Busy() const;
    void Use(CommPortDriver* port, const QString& deviceText);

    std::unique_ptr<CommPortDriver> Port;
    // The device text the current port was made for.
    QString PortDeviceText;
    int PortNumber = 0;
    QString Failure;
};
