#pragma once

// The ports' settings as the settings store keeps them: the string value "PortDevice<n>" is the
// device text assigned to port n (PortDevice.h).

#include "PortDevice.h"

#include <QString>

class SettingsStore;

// The name of the value that holds the device text of port n.
QString PortDeviceKey(int n);
// The ports' settings as settings holds them now.
PortSettings ReadPortSettings(const SettingsStore& settings);
