#pragma once

// A settings directory of the program's own: from its making on, XDG_CONFIG_HOME points at a new
// temporary directory, so the settings store is a file in it and no test sees the user's
// settings or another run's. Make it before the program's first QSettings, which reads the
// variable once for the whole program.

#include <QTemporaryDir>

class TemporaryConfigHome
{
public:
    TemporaryConfigHome() { qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit()); }

    bool IsValid() const { return dir.isValid(); }

private:
    QTemporaryDir dir;
};
