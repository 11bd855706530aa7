#pragma once

// One program per settings store: a lock named after the settings store, held while the program
// runs. The system gives it back when the process ends in any way, killed or crashed included,
// so a program that ended never keeps the next one out:
//   - Windows: a named mutex in the machine's global namespace (the settings are the machine's,
//     so are the mutex's users); no file;
//   - elsewhere: a lock (flock) on a file in the user's runtime directory, or the temporary
//     folder where there is none. The file stays when the program ends; only the lock on it
//     counts.

#include <QString>

class TInstanceLock
{
public:
    // settingsLocation names the settings store (its file, or its registry key).
    explicit TInstanceLock(const QString& settingsLocation);
    // Gives the lock back.
    ~TInstanceLock();

    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // The lock's name for the settings store at settingsLocation: the mutex's name on Windows,
    // the lock file elsewhere.
    static QString LockName(const QString& settingsLocation);

    // True when this program now holds the lock; false when another running program does.
    bool TryLock();

private:
    // The part of the lock's name that stands for the settings store.
    static QString StoreKey(const QString& settingsLocation);

    QString Name;
#ifdef Q_OS_WIN
    void* Mutex = nullptr;
#else
    int Descriptor = -1;
#endif
};
