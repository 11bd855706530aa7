#pragma once

// The line that a port's device text opens, as one text, so that what belongs to a line (its lock,
// its owner's socket) is found from any of its names: two device texts that open the same line
// give the same identity.
//   - A serial device: the device as opened, its links followed ("/dev/ttyUSB0" for a name under
//     /dev/serial/by-id, "/dev/ttyS0" for "ttyS0", which opens in /dev); the path as given when
//     no such device exists. On Windows the port's name in upper case without the device
//     namespace: "COM3" for "com3" and for "\\.\COM3".
//   - A port on a network serial server (NetworkPortAddress.h): the scheme, the host in lower case
//     and the port, "tcp://127.0.0.1:4001", "rfc2217://[::1]:4001"; a text that is no well-formed
//     address stays as given, it opens nothing.

#include <QString>

QString LineIdentity(const QString& deviceText);
