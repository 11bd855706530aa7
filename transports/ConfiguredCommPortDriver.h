#pragma once

// The port behind the window's port number, of the kind that the number's device text names
// (CommPortDrivers.h). The settings are read at each opening, and the kind is chosen anew then,
// so a changed setting or port number takes effect at the next opening; the same device text
// keeps its driver, and with it a network port's wait after a failure. Received bytes of either
// kind reach the data event gathered by a ReceiveCoalescer: one chunk per burst, not one per
// adapter handover or network packet.

#include "CommPortDriver.h"
#include "PortDevice.h"
#include "ReceiveCoalescer.h"

#include <functional>
#include <memory>

class ConfiguredCommPortDriver : public CommPortDriver
{
    Q_OBJECT
public:
    using SettingsReader = std::function<PortSettings()>;

    // readSettings: the ports' settings as they are now, called once per opening.
    // receiveGatherMs: how long received bytes are gathered into one chunk (see ReceiveCoalescer).
    explicit ConfiguredCommPortDriver(SettingsReader readSettings, QObject* parent = nullptr,
                                      int receiveGatherMs = ReceiveCoalescer::GatherMs);
    ~ConfiguredCommPortDriver() override;

    void SetPortNumber(int n) override;
    void Open() override;
    bool IsOpen() const override;
    void Write(const QByteArray& bytes) override;
    void Close() override;
    int OpenPortNumber() const override;
    QString OpenDeviceName() const override;

private:
    void Use(std::unique_ptr<CommPortDriver> port, const QString& deviceText);
    void PortOpened();
    void PortOpenFailed(const QString& reason);
    void PortLost(const QString& reason);

    SettingsReader ReadSettings;
    std::unique_ptr<CommPortDriver> Port;
    ReceiveCoalescer* Received;
    // The device text the current port was made for.
    QString PortDeviceText;
    int PortNumber = 0;
    bool Opening = false;
};
