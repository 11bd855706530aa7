#pragma once

// Settings that put the program on a given line: port COM1 chosen, and its device.

#include <QString>

// A window opened on these settings afterwards opens `device` as COM1. Settings: the program's
// SettingsStore, or a QSettings on a settings file.
template <class Settings> void PointCom1At(Settings& settings, const QString& device)
{
    settings.setValue("ComPort", 1);
    settings.setValue("PortDevice1", device);
}
