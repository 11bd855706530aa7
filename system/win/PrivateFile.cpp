#include "PrivateFile.h"

#include "RegularFileRead.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

TPrivateFileRead ReadPrivateFile(const QString& fileName, qint64 mostBytes)
{
    // The folder's access rights keep the file the user's own: there is no mode to look at.
    const TRegularFileRead file = ReadRegularFile(fileName, mostBytes);
    TPrivateFileRead read;
    switch (file.outcome) {
    case TRegularFileRead::Outcome::Read:
        read.outcome = TPrivateFileRead::Outcome::Read;
        read.bytes = file.bytes;
        break;
    case TRegularFileRead::Outcome::Missing:
        break;
    case TRegularFileRead::Outcome::NotRegular:
        read.outcome = TPrivateFileRead::Outcome::Refused;
        read.reason = QStringLiteral("is not a regular file");
        break;
    case TRegularFileRead::Outcome::Unreadable:
        read.outcome = TPrivateFileRead::Outcome::Refused;
        read.reason = QStringLiteral("cannot be read (%1)").arg(file.reason);
        break;
    case TRegularFileRead::Outcome::TooLarge:
        read.outcome = TPrivateFileRead::Outcome::Refused;
        read.reason = QStringLiteral("is larger than %1 bytes").arg(mostBytes);
        break;
    }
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
    if (keepExisting && info.exists())
        return TPrivateWrite::Exists;
    if (!QDir().mkpath(info.absolutePath()))
        return failed(QStringLiteral("cannot be written: its folder %1 cannot be made")
                          .arg(QDir::toNativeSeparators(info.absolutePath())));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return failed(QStringLiteral("cannot be written (%1)").arg(file.errorString()));
    return TPrivateWrite::Written;
}
