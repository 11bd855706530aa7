#pragma once

// A small file that only its user may read, for a secret: written so that it is never readable by
// anyone else, not even for a moment, and read only while it stays so.
//   - elsewhere than Windows: mode 0600 from its making on (a private temporary file renamed or
//     linked into its place); a file that is open to other users, or belongs to another user, is
//     refused with that reason, as the line lock refuses a directory;
//   - Windows: a file in the user's AppData, private by that folder's access rights, which the
//     file takes over.

#include <QByteArray>
#include <QString>

struct TPrivateFileRead {
    enum class Outcome {
        Read,    // bytes holds the whole file
        Missing, // there is no file of that name
        Refused, // it cannot be read, is no regular file, is too large or open to others: reason
    };
    Outcome outcome = Outcome::Missing;
    QByteArray bytes;
    // Why it was refused, in words that follow the file's name: "is open to other users (mode
    // 0644)".
    QString reason;
};

TPrivateFileRead ReadPrivateFile(const QString& fileName, qint64 mostBytes);

enum class TPrivateWrite {
    Written,
    Exists, // only when asked to keep a file there is: one is there, and is left as it is
    Failed, // why says why, in words that follow the file's name
};

// Writes bytes as the whole file, making its folder when it is missing. keepExisting: a file of
// that name that is there already (one that another program has just written) stays, and the
// answer is Exists; otherwise the file is replaced at once as a whole.
TPrivateWrite WritePrivateFile(const QString& fileName, const QByteArray& bytes, bool keepExisting,
                               QString* why);
