#include "InstanceLock.h"

#include <QCryptographicHash>

TInstanceLock::TInstanceLock(const QString& settingsLocation) : Name(LockName(settingsLocation)) {}

QString TInstanceLock::StoreKey(const QString& settingsLocation)
{
    const QByteArray hash =
        QCryptographicHash::hash(settingsLocation.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("quorvane-%1").arg(QString::fromLatin1(hash.left(16)));
}
