#pragma once

// One program per line: a lock named after the line as opened (transports/LineIdentity.h), held
// while the program holds the line, so that two programs never write to one line and two lines
// are used by two programs at once. Every program of the user finds it, whatever its environment
// (a cron job's, a service's, a login's): nothing of the environment names its place. The system
// gives it back when the process ends in any way, killed or crashed included:
//   - elsewhere than Windows: a lock (flock) on "<Key>.lock" in the user's own directory
//     /tmp/quorvane-<uid>, which only that user may enter; the holder's text in the file;
//   - Windows: a named mutex with the user's name and the key, in the machine's global namespace
//     where the account may create one there, else in the session's own; the holder's text in a
//     small named shared memory beside it.
// The holder names itself (TLockHolder): its program, process, line, since when it holds it and
// whether it serves the line's other programs, which reach it at SocketName.

#include "InstanceLock.h"

#include <optional>
#include <QString>

// Where the line locks and the owners' sockets of this user are.
struct TLineLockPlace {
    QString Directory; // empty where the locks need none (Windows)
    QString Problem;   // why the place cannot be used, in words; empty when it can
};

class TLineLock
{
public:
    // The place of every line lock and every owner's socket of this user, whatever the
    // program's environment (a cron job's, a service's, a login's). Made when it is missing.
    static TLineLockPlace Place();
    // The same place made in parentDirectory instead of the system's own "/tmp" (a test's).
    static TLineLockPlace PlaceIn(const QString& parentDirectory);

    explicit TLineLock(const QString& lineIdentity, const TLineLockPlace& place = Place());
    // Gives the line back.
    ~TLineLock();

    TLineLock(const TLineLock&) = delete;
    TLineLock& operator=(const TLineLock&) = delete;

    enum class TTry {
        Taken,  // this program holds the line now, named as the running program
        Held,   // another program holds it, or another lock of this one (Holder)
        Failed, // the lock cannot be taken for another reason (Problem)
    };
    TTry TryLock();
    // The program that holds the line, as it named itself; nothing when none can be told (no
    // program holds it, or the holder has not named itself yet).
    std::optional<TLockHolder> Holder() const;
    // Why the last TryLock failed, in words with the system's reason; empty after any other
    // outcome.
    QString Problem() const;
    // Tells the line's other programs, in the holder's text, whether this holder serves them
    // at SocketName now. Only a held lock tells.
    void SetServes(bool serves);

    // The local socket of the line's owner: a path in the place (QLocalServer takes a full
    // path), or a pipe's name on Windows, "quorvane-<user>-<Key>".
    static QString SocketName(const QString& lineIdentity, const TLineLockPlace& place = Place());
    // The part of the lock's and the socket's names that stands for the line,
    // "line-0123456789abcdef".
    static QString Key(const QString& lineIdentity);

private:
    // Names the running program as the line's holder, from now.
    void NameThisProgram();
    // Writes the holder's text where the line's other programs read it.
    void NameHolder();

    const QString Line;
    const TLineLockPlace Where;
    QString Failure;
    TLockHolder Named;
#ifdef Q_OS_WIN
    void* Mutex = nullptr;
    void* HolderMemory = nullptr;
#else
    int Descriptor = -1;
#endif
};
