#pragma once

// The device behind a port number. Port n is the device that the settings value "PortDevice<n>"
// names, so that a USB adapter or a /dev/serial/by-id/ name can serve as any COM number; without
// that value it is the platform's own name for COMn.

#include <QString>

class SettingsStore;

// The platform's own name for port n: "COMn" on Windows, "/dev/ttyS<n-1>" elsewhere.
QString DefaultPortDeviceName(int n);
// The device of port n: the string value "PortDevice<n>" of settings when present, else the
// platform's own name.
QString PortDeviceName(int n, const SettingsStore& settings);
