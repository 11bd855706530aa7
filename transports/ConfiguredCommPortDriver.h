#pragma once

// The port behind the window's port number, of the kind that the number's device text names
// (PortDevice<n>, read at each opening): a network serial server for a "tcp://" or "rfc2217://"
// address, a serial device for anything else. The kind is chosen anew while the port is closed,
// so a changed setting or port number takes effect at the next opening. Received bytes of either
// kind reach the data event gathered by a ReceiveCoalescer: one chunk per burst, not one per
// adapter handover or network packet.

#include "CommPortDriver.h"
#include "ReceiveCoalescer.h"

#include <memory>

class SerialCommPortDriver;

class ConfiguredCommPortDriver : public CommPortDriver
{
    Q_OBJECT
public:
    // receiveGatherMs: how long received bytes are gathered into one chunk (see ReceiveCoalescer).
    explicit ConfiguredCommPortDriver(QObject* parent = nullptr,
                                      int receiveGatherMs = ReceiveCoalescer::GatherMs);
    ~ConfiguredCommPortDriver() override;

    // A device text that this driver opens for every port number in place of the one the settings
    // give ("PortDevice<n>", or the platform's name): the device that a program was given for one
    // run. Empty (the default) goes back to the settings'. Takes effect at the next opening.
    void SetDeviceText(const QString& deviceText);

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
    void PortLost(const QString& reason);

    std::unique_ptr<CommPortDriver> Port;
    // Port, when it is a serial device; null for a network port.
    SerialCommPortDriver* Serial = nullptr;
    ReceiveCoalescer* Received;
    // The device text the current port was made for.
    QString PortDeviceText;
    // Set by SetDeviceText.
    QString GivenDeviceText;
    int PortNumber = 0;
};
