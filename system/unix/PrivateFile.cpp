#include "PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

QString SystemReason(const QString& what, int error)
{
    return QStringLiteral("%1 (%2)").arg(what, qt_error_string(error));
}

QString ModeText(mode_t mode)
{
    return QString::asprintf("%04o", unsigned(mode & 07777));
}

// Writes all of bytes to the descriptor; false with errno set when it cannot.
bool WriteWhole(int descriptor, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(descriptor, bytes.constData() + written,
                                  size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return ::fsync(descriptor) == 0;
}

} // namespace

TPrivateFileRead ReadPrivateFile(const QString& fileName, qint64 mostBytes)
{
    TPrivateFileRead read;
    const auto refused = [&read](const QString& reason) {
        read.outcome = TPrivateFileRead::Outcome::Refused;
        read.reason = reason;
        return read;
    };
    // Not blocking: a FIFO in its place would hold the program until someone writes into it.
    const int descriptor = ::open(QFile::encodeName(fileName).constData(),
                                  O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        // A name that is there but leads nowhere (a link to a missing file) is no missing file:
        // writing one in its place would fail as well.
        struct stat link {};
        if (errno == ENOENT && ::lstat(QFile::encodeName(fileName).constData(), &link) != 0)
            return read;
        if (errno == ENOENT)
            return refused(QStringLiteral("is a link to nothing"));
        return refused(SystemReason(QStringLiteral("cannot be opened"), errno));
    }
    struct stat status {};
    QString problem;
    if (::fstat(descriptor, &status) != 0)
        problem = SystemReason(QStringLiteral("cannot be examined"), errno);
    else if (!S_ISREG(status.st_mode))
        problem = QStringLiteral("is not a regular file");
    else if (status.st_uid != ::geteuid())
        problem = QStringLiteral("belongs to another user");
    else if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        problem = QStringLiteral("is open to other users (mode %1); chmod 600 makes it private")
                      .arg(ModeText(status.st_mode));
    else if (status.st_size > mostBytes)
        problem = QStringLiteral("is larger than %1 bytes").arg(mostBytes);
    if (problem.isEmpty()) {
        read.bytes.resize(mostBytes + 1);
        qsizetype got = 0;
        while (got < read.bytes.size()) {
            const ssize_t n = ::read(descriptor, read.bytes.data() + got,
                                     size_t(read.bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                problem = SystemReason(QStringLiteral("cannot be read"), errno);
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        read.bytes.truncate(got);
        if (problem.isEmpty() && got > mostBytes)
            problem = QStringLiteral("is larger than %1 bytes").arg(mostBytes);
    }
    ::close(descriptor);
    if (!problem.isEmpty())
        return refused(problem);
    read.outcome = TPrivateFileRead::Outcome::Read;
    return read;
}

TPrivateWrite WritePrivateFile(const QString& fileName, const QByteArray& bytes, bool keepExisting,
                               QString* why)
{
    const auto failed = [why](const QString& reason) {
        if (why)
            *why = reason;
        return TPrivateWrite::Failed;
    };
    const QFileInfo info(fileName);
    if (!QDir().mkpath(info.absolutePath()))
        return failed(QStringLiteral("cannot be written: its folder %1 cannot be made")
                          .arg(info.absolutePath()));
    // A temporary file beside it, which mkostemp makes for the user alone; it takes the file's
    // place whole once written.
    QByteArray temporary =
        QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()) +
        ".XXXXXX";
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
        return failed(SystemReason(QStringLiteral("cannot be written"), errno));
    const bool written = ::fchmod(descriptor, S_IRUSR | S_IWUSR) == 0 && WriteWhole(descriptor, bytes);
    const int writeError = errno;
    ::close(descriptor);
    const QByteArray target = QFile::encodeName(fileName);
    const auto unwritten = [&](int error) {
        ::unlink(temporary.constData());
        return failed(SystemReason(QStringLiteral("cannot be written"), error));
    };
    if (!written)
        return unwritten(writeError);
    if (keepExisting) {
        // A link fails where a file is there already, which another program may have made
        // meanwhile; a file system without links takes a renaming instead.
        if (::link(temporary.constData(), target.constData()) == 0) {
            ::unlink(temporary.constData());
            return TPrivateWrite::Written;
        }
        if (errno == EEXIST) {
            ::unlink(temporary.constData());
            return TPrivateWrite::Exists;
        }
    }
    if (::rename(temporary.constData(), target.constData()) != 0)
        return unwritten(errno);
    return TPrivateWrite::Written;
}
