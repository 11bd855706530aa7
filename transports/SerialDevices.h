#pragma once

// The serial devices the system has now, as the operator needs to tell them apart: the device
// path, the stable name under /dev/serial/by-id where the system gives one, and what the device
// says about itself. Also the words for a device that failed to open.

#include <QList>
#include <QSerialPort>
#include <QString>

struct SerialDevice {
    QString path;       // what opens it: "/dev/ttyUSB0", or "COM3" on Windows
    QString stableName; // a name that survives re-plugging, or empty
    QString description;
    QString manufacturer;
    QString serialNumber;
};

// Where the system keeps its stable names for serial devices (links to the devices).
inline constexpr char StableNameDirectory[] = "/dev/serial/by-id";

// Every serial device present, in the order of their paths.
QList<SerialDevice> AvailableSerialDevices();
// The entry of stableNameDirectory that leads to the device at path, or empty when none does.
QString
StableDeviceName(const QString& path,
                 const QString& stableNameDirectory = QString::fromLatin1(StableNameDirectory));
// True when two device names lead to the same device (a stable name and its target, say).
bool IsSameDevice(const QString& a, const QString& b);

// The words for an opening that failed with error and the system's text for it: the system's
// reason, with a hint when the operator lacks the right to open serial devices.
QString OpenFailureText(QSerialPort::SerialPortError error, const QString& systemText);
