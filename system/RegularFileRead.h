#pragma once

// A file read whole, when it is a regular file of at most a given size: a FIFO would hold the
// open until someone writes into it, and a device such as /dev/zero has no end, so neither is
// opened; a file larger than the bound is not read beyond it.

#include <QByteArray>
#include <QString>

struct TRegularFileRead {
    enum class Outcome {
        Read,       // bytes holds the whole file
        Missing,    // there is no file of that name
        NotRegular, // a FIFO, a device or a directory (also behind a symbolic link)
        Unreadable, // it could not be opened or read: reason says why
        TooLarge,   // larger than the bound: size tells how large, as far as it is known
    };
    Outcome outcome = Outcome::Missing;
    QByteArray bytes;
    QString reason;
    qint64 size = 0;
};

TRegularFileRead ReadRegularFile(const QString& fileName, qint64 mostBytes);
