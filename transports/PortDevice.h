#pragma once

// The device behind a port number. Port n is the device text assigned to it in the settings (the
// value "PortDevice<n>"), so that a USB adapter, a /dev/serial/by-id/ name or a network serial
// server can serve as any COM number; without one it is the platform's own name for COMn.

#include <QMap>
#include <QString>

// The platform's own name for port n: "COMn" on Windows, "/dev/ttyS<n-1>" elsewhere.
QString DefaultPortDeviceName(int n);

// What the ports take from the program's settings, read at once by whoever keeps the settings
// (StoredPortSettings.h) and handed to the port that opens.
struct PortSettings {
    // The device texts assigned, by port number.
    QMap<int, QString> AssignedDevices;

    // The device text of port n: the one assigned, else the platform's own name.
    QString DeviceName(int n) const;
};
