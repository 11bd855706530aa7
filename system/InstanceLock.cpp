#include "InstanceLock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>

TInstanceLock::TInstanceLock(const QString& settingsLocation) : Name(LockName(settingsLocation)) {}

QString TInstanceLock::StoreKey(const QString& settingsLocation)
{
    const QByteArray hash =
        QCryptographicHash::hash(settingsLocation.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("quorvane-%1").arg(QString::fromLatin1(hash.left(16)));
}

QByteArray TInstanceLock::HolderText(const TLockHolder& holder)
{
    return holder.Program.toUtf8() + ' ' + QByteArray::number(holder.ProcessId) + '\n';
}

std::optional<TLockHolder> TInstanceLock::HolderFromText(const QByteArray& text)
{
    // The name may hold blanks; the process id is the last word.
    const QByteArray line = text.split('\n').constFirst().trimmed();
    const qsizetype blank = line.lastIndexOf(' ');
    bool ok = false;
    const qint64 processId = line.mid(blank + 1).toLongLong(&ok);
    if (blank <= 0 || !ok || processId <= 0)
        return std::nullopt;
    return TLockHolder{QString::fromUtf8(line.left(blank)), processId};
}

TLockHolder TInstanceLock::ThisProgram()
{
    TLockHolder holder;
    if (QCoreApplication::instance())
        holder.Program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    holder.ProcessId = QCoreApplication::applicationPid();
    return holder;
}
