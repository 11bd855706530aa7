#include "SerialDevices.h"

#include "LineIdentity.h"

#include <algorithm>
#include <QDir>
#include <QSerialPortInfo>

QList<SerialDevice> AvailableSerialDevices()
{
    QList<SerialDevice> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialDevice device;
#ifdef Q_OS_WIN
        device.path = info.portName();
#else
        device.path = info.systemLocation();
#endif
        device.stableName = StableDeviceName(device.path);
        device.description = info.description();
        device.manufacturer = info.manufacturer();
        device.serialNumber = info.serialNumber();
        devices.append(device);
    }
    std::sort(devices.begin(), devices.end(),
              [](const SerialDevice& a, const SerialDevice& b) { return a.path < b.path; });
    return devices;
}

QString StableDeviceName(const QString& path, const QString& stableNameDirectory)
{
    const QString device = LineIdentity(path);
    const QDir directory(stableNameDirectory);
    for (const QString& entry : directory.entryList(QDir::System | QDir::Files, QDir::Name)) {
        const QString name = directory.filePath(entry);
        if (LineIdentity(name) == device)
            return name;
    }
    return {};
}

bool IsSameDevice(const QString& a, const QString& b)
{
    return a == b || LineIdentity(a) == LineIdentity(b);
}

QString OpenFailureText(QSerialPort::SerialPortError error, const QString& systemText)
{
    QString text = systemText;
#ifdef Q_OS_LINUX
    if (error == QSerialPort::PermissionError) {
        text += QStringLiteral(" (to open serial devices your user must be in the group dialout: "
                               "sudo adduser $USER dialout, then log out and in again; the device "
                               "may also be open in another program)");
    }
#else
    Q_UNUSED(error);
#endif
    return text;
}
