#pragma once

// Settings that put the program on a given line: port COM1 chosen, and its device.

#include <QSettings>
#include <QString>

// A window opened on these settings afterwards opens `device` as COM1.
inline void PointCom1At(QSettings& settings, const QString& device)
{
    settings.setValue("ComPort", 1);
    settings.setValue("PortDevice1", device);
}
