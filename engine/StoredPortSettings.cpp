#include "StoredPortSettings.h"

#include "DeskSettings.h"
#include "SettingsStore.h"

QString PortDeviceKey(int n)
{
    return QStringLiteral("PortDevice%1").arg(n);
}

PortSettings ReadPortSettings(const SettingsStore& settings)
{
    PortSettings ports;
    for (int n = 1; n <= HighestPortNumber; ++n) {
        if (settings.contains(PortDeviceKey(n)))
            ports.AssignedDevices.insert(n, settings.value(PortDeviceKey(n)).toString());
    }
    return ports;
}
