#include "LineLock.h"

#include "LockFileHolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The system's own temporary directory, the same for every environment: TMPDIR differs under
// cron, and XDG_RUNTIME_DIR exists only in a login's.
const QString SystemTemporaryDirectory = QStringLiteral("/tmp");

QString LockFileName(const TLineLockPlace& place, const QString& lineIdentity)
{
    return QDir(place.Directory).filePath(TLineLock::Key(lineIdentity) + QStringLiteral(".lock"));
}

} // namespace

TLineLockPlace TLineLock::Place()
{
    return PlaceIn(SystemTemporaryDirectory);
}

TLineLockPlace TLineLock::PlaceIn(const QString& parentDirectory)
{
    const QString directory =
        QDir(parentDirectory).filePath(QStringLiteral("quorvane-%1").arg(::geteuid()));
    const QByteArray path = QFile::encodeName(directory);
    const auto refused = [&directory](const QString& why) {
        return TLineLockPlace{directory, directory + ' ' + why};
    };
    // Made for this user only; one that exists is taken only when it is that, as it is, never
    // through a link that someone else may have put in its place.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return refused(QStringLiteral("cannot be made (%1)").arg(qt_error_string(errno)));
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0)
        return refused(QStringLiteral("cannot be examined (%1)").arg(qt_error_string(errno)));
    if (S_ISLNK(status.st_mode))
        return refused(QStringLiteral("is a symbolic link"));
    if (!S_ISDIR(status.st_mode))
        return refused(QStringLiteral("is not a directory"));
    if (status.st_uid != ::geteuid())
        return refused(QStringLiteral("belongs to another user"));
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return refused(QStringLiteral("is open to other users (mode %1)")
                           .arg(QString::asprintf("%04o", unsigned(status.st_mode & 07777))));
    return TLineLockPlace{directory, QString()};
}

TLineLock::~TLineLock()
{
    if (Descriptor >= 0)
        ::close(Descriptor);
}

TLineLock::TTry TLineLock::TryLock()
{
    if (Descriptor >= 0)
        return TTry::Taken;
    Failure.clear();
    if (!Where.Problem.isEmpty()) {
        Failure = Where.Problem;
        return TTry::Failed;
    }
    const QString fileName = LockFileName(Where, Line);
    const auto failed = [this, &fileName](const QString& why) {
        Failure = QStringLiteral("the lock file %1 %2").arg(fileName, why);
        return TTry::Failed;
    };
    const int descriptor = ::open(QFile::encodeName(fileName).constData(),
                                  O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return failed(QStringLiteral("cannot be opened (%1)").arg(qt_error_string(errno)));
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return failed(QStringLiteral("is not a regular file"));
    }
    // A lock of its own open file: it also keeps out a second lock of this process on the same
    // line, and the system drops it with the last descriptor, at the latest when the process ends.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(descriptor);
        if (error == EWOULDBLOCK)
            return TTry::Held;
        return failed(QStringLiteral("cannot be locked (%1)").arg(qt_error_string(error)));
    }
    Descriptor = descriptor;
    NameThisProgram();
    return TTry::Taken;
}

void TLineLock::NameHolder()
{
    WriteLockFileHolder(Descriptor, TInstanceLock::HolderText(Named));
}

std::optional<TLockHolder> TLineLock::Holder() const
{
    // A place refused may lead anywhere.
    if (!Where.Problem.isEmpty())
        return std::nullopt;
    return LockFileHolder(LockFileName(Where, Line), Descriptor >= 0);
}

QString TLineLock::SocketName(const QString& lineIdentity, const TLineLockPlace& place)
{
    return QDir(place.Directory).filePath(Key(lineIdentity) + QStringLiteral(".sock"));
}
