#pragma once

// One program per settings store: a lock named after the settings store, held while the program
// runs. The system gives it back when the process ends in any way, killed or crashed included,
// so a program that ended never keeps the next one out:
//   - Windows: a named mutex in the machine's global namespace (the settings are the machine's,
//     so are the mutex's users); no file;
//   - elsewhere: a lock (flock) on a file in the user's runtime directory, or the temporary
//     folder where there is none. The file stays when the program ends; only the lock on it
//     counts.
//
// The holder names itself, so that a program kept out can say which one holds the line: its
// program name and process id, "quorvanectl 1234", in the lock file (elsewhere), or in a small
// named shared memory beside the mutex (Windows: in the global namespace where the account may
// create one there, else in the session's own).

#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QString>

// The program that holds a lock, as it named itself.
struct TLockHolder {
    QString Program; // the program's file name without its extension, e.g. "quorvane"
    qint64 ProcessId = 0;
    // A line's lock (LineLock.h) also names the line, since when it is held and whether its
    // holder serves the line's other programs; a settings store's lock leaves them empty.
    QString Line;
    QDateTime Since;
    bool Serves = false;
};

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

    // True when this program now holds the lock, named as the running program; false when
    // another running program does.
    bool TryLock();

    // The program that holds the lock, as it named itself; nothing when none can be told (no
    // program holds it, or the holder has not named itself yet).
    std::optional<TLockHolder> Holder() const;

    // The holder's name as it is kept, and read back; nothing for a text that names no holder.
    // Its first line is the program and its process id; a line of a line's lock adds its own.
    static QByteArray HolderText(const TLockHolder& holder);
    static std::optional<TLockHolder> HolderFromText(const QByteArray& text);
    // This process as a holder; its program name is empty before the application object exists.
    static TLockHolder ThisProgram();

    // The part of the lock's name that stands for the settings store, "quorvane-0123456789abcdef";
    // what else belongs to one settings store is named after it too.
    static QString StoreKey(const QString& settingsLocation);

private:
    QString Name;
#ifdef Q_OS_WIN
    void* Mutex = nullptr;
    void* HolderMemory = nullptr;
#else
    int Descriptor = -1;
#endif
};
