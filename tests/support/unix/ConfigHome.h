#pragma once

// A settings directory of the program's own: from its making on, XDG_CONFIG_HOME points at a new
// temporary directory, so the settings store is a file in it and no test sees the user's
// settings or another run's. Make it before the program's first QSettings, which reads the
// variable once for the whole program.

#include <QSettings>
#include <QTemporaryDir>

#include <memory>

class TemporaryConfigHome
{
public:
    TemporaryConfigHome() { qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit()); }

    bool IsValid() const { return dir.isValid(); }

private:
    QTemporaryDir dir;
};

// The settings the program reads and writes, for a test to set or look at them: the file.
inline std::unique_ptr<QSettings> ProgramSettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "Sandvale",
                                       "Quorvane");
}
