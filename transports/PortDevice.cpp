#include "PortDevice.h"

#include "SettingsStore.h"

QString PortDeviceName(int n, const SettingsStore& settings)
{
    const QString key = QStringLiteral("PortDevice%1").arg(n);
    if (settings.contains(key))
        return settings.value(key).toString();
    return DefaultPortDeviceName(n);
}
