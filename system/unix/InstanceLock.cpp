#include "InstanceLock.h"

#include "LockFileHolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TInstanceLock::~TInstanceLock()
{
    if (Descriptor >= 0)
        ::close(Descriptor);
}

QString TInstanceLock::LockName(const QString& settingsLocation)
{
    QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (directory.isEmpty())
        directory = QDir::tempPath();
    return QDir(directory).filePath(StoreKey(settingsLocation) + QStringLiteral(".lock"));
}

bool TInstanceLock::TryLock()
{
    if (Descriptor >= 0)
        return true;
    const int descriptor =
        ::open(QFile::encodeName(Name).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    // A lock of its own open file: it also keeps out a second lock of this process on the same
    // store, and the system drops it with the last descriptor, at the latest when the process ends.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return false;
    }
    Descriptor = descriptor;
    WriteLockFileHolder(descriptor, HolderText(ThisProgram()));
    return true;
}

std::optional<TLockHolder> TInstanceLock::Holder() const
{
    return LockFileHolder(Name, Descriptor >= 0);
}
