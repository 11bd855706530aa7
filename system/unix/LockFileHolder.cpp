#include "LockFileHolder.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// More than any holder's text: its program, process, line and time.
constexpr qsizetype MostHolderBytes = 4096;

} // namespace

void WriteLockFileHolder(int descriptor, const QByteArray& text)
{
    const bool named =
        ::ftruncate(descriptor, 0) == 0 &&
        ::pwrite(descriptor, text.constData(), size_t(text.size()), 0) == text.size();
    Q_UNUSED(named)
}

std::optional<TLockHolder> LockFileHolder(const QString& fileName, bool heldHere)
{
    // Not held up by a FIFO in the file's place, which no holder's file is.
    const int descriptor = ::open(QFile::encodeName(fileName).constData(),
                                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return std::nullopt;
    }
    // Only a held lock counts: the text of a holder that has ended stays in the file.
    if (!heldHere && ::flock(descriptor, LOCK_SH | LOCK_NB) == 0) {
        ::close(descriptor);
        return std::nullopt;
    }
    QByteArray text(MostHolderBytes, '\0');
    const ssize_t read = ::pread(descriptor, text.data(), size_t(text.size()), 0);
    ::close(descriptor);
    text.truncate(read > 0 ? qsizetype(read) : 0);
    return TInstanceLock::HolderFromText(text);
}
