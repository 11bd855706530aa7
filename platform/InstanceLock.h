#pragma once

// One program per settings store: a lock file in the user's runtime directory, named after the
// settings store, held while the program runs. A lock left behind by a program that no longer
// runs does not count.

#include <QLockFile>
#include <QString>

class TInstanceLock
{
public:
    // settingsLocation names the settings store (its file, or its registry key).
    explicit TInstanceLock(const QString& settingsLocation);

    // The lock file for the settings store at settingsLocation.
    static QString LockFileName(const QString& settingsLocation);

    // True when this program now holds the lock; false when another running program does.
    bool TryLock();

private:
    QLockFile Lock;
};
