#include "StoredPortSettings.h"

#include "SettingsStore.h"

namespace
{

constexpr int PortCount = 16;

} // namespace

QString PortDeviceKey(int n)
{
    return QStringLiteral("PortDevice%1").arg(n);
}

PortSettings ReadPortSettings(const SettingsStore& settings)
{
    PortSettings ports;
    for (int n = 1; n <= PortCount; ++n) {
        if (settings.contains(PortDeviceKey(n)))
            ports.AssignedDevices.insert(n, settings.value(PortDeviceKey(n)).toString());
    }
    return ports;
}
