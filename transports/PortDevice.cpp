#include "PortDevice.h"

QString PortSettings::DeviceName(int n) const
{
    return AssignedDevices.value(n, DefaultPortDeviceName(n));
}
