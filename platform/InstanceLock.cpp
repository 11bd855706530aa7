#include "InstanceLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

TInstanceLock::TInstanceLock(const QString& settingsLocation) : Lock(LockFileName(settingsLocation))
{
    // Never stale by age: the program holds it for as long as it runs. A lock whose program has
    // ended is still recognised, by its process id.
    Lock.setStaleLockTime(0);
}

QString TInstanceLock::LockFileName(const QString& settingsLocation)
{
    const QByteArray key =
        QCryptographicHash::hash(settingsLocation.toUtf8(), QCryptographicHash::Sha1).toHex();
    QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (directory.isEmpty())
        directory = QDir::tempPath();
    return QDir(directory).filePath(
        QStringLiteral("quorvane-%1.lock").arg(QString::fromLatin1(key.left(16))));
}

bool TInstanceLock::TryLock()
{
    return Lock.tryLock(0);
}
