#include "InstanceLock.h"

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
    // The text of an earlier holder goes. A holder that cannot write its name stays unnamed; the
    // lock holds all the same.
    const QByteArray text = HolderText(ThisProgram());
    const bool named =
        ::ftruncate(descriptor, 0) == 0 &&
        ::pwrite(descriptor, text.constData(), size_t(text.size()), 0) == text.size();
    Q_UNUSED(named)
    return true;
}

std::optional<TLockHolder> TInstanceLock::Holder() const
{
    QFile file(Name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Only a held lock counts: the text of a holder that has ended stays in the file.
    const int descriptor = file.handle();
    if (Descriptor < 0 && ::flock(descriptor, LOCK_SH | LOCK_NB) == 0) {
        ::flock(descriptor, LOCK_UN);
        return std::nullopt;
    }
    return HolderFromText(file.read(256));
}
