#pragma once

// The program's settings store: on Windows the machine-wide registry key
// HKEY_LOCAL_MACHINE\Software\Sandvale\Quorvane, elsewhere the user's native settings file of
// organisation "Sandvale", application "Quorvane".

#include <memory>
#include <QSettings>

std::unique_ptr<QSettings> OpenSettingsStore();
