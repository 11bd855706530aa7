#include "InstanceLock.h"

#include "NameHash.h"

#include <QCoreApplication>
#include <QFileInfo>

TInstanceLock::TInstanceLock(const QString& settingsLocation) : Name(LockName(settingsLocation)) {}

namespace
{

// The words that begin the further lines of a line lock's holder.
const QByteArray LineWord = QByteArrayLiteral("line ");
const QByteArray SinceWord = QByteArrayLiteral("since ");
const QByteArray ServesLine = QByteArrayLiteral("serves");

} // namespace

QString TInstanceLock::StoreKey(const QString& settingsLocation)
{
    return QStringLiteral("quorvane-%1").arg(NameHash(settingsLocation));
}

QByteArray TInstanceLock::HolderText(const TLockHolder& holder)
{
    QByteArray text = holder.Program.toUtf8() + ' ' + QByteArray::number(holder.ProcessId) + '\n';
    if (!holder.Line.isEmpty())
        text += LineWord + holder.Line.toUtf8() + '\n';
    if (holder.Since.isValid())
        text += SinceWord + holder.Since.toUTC().toString(Qt::ISODateWithMs).toLatin1() + '\n';
    if (holder.Serves)
        text += ServesLine + '\n';
    return text;
}

std::optional<TLockHolder> TInstanceLock::HolderFromText(const QByteArray& text)
{
    const QList<QByteArray> lines = text.split('\n');
    // The name may hold blanks; the process id is the last word.
    const QByteArray first = lines.constFirst().trimmed();
    const qsizetype blank = first.lastIndexOf(' ');
    bool ok = false;
    const qint64 processId = first.mid(blank + 1).toLongLong(&ok);
    if (blank <= 0 || !ok || processId <= 0)
        return std::nullopt;
    TLockHolder holder;
    holder.Program = QString::fromUtf8(first.left(blank));
    holder.ProcessId = processId;
    for (const QByteArray& line : lines.mid(1)) {
        if (line.startsWith(LineWord))
            holder.Line = QString::fromUtf8(line.mid(LineWord.size()));
        else if (line.startsWith(SinceWord))
            holder.Since = QDateTime::fromString(QString::fromLatin1(line.mid(SinceWord.size())),
                                                 Qt::ISODateWithMs);
        else if (line == ServesLine)
            holder.Serves = true;
    }
    return holder;
}

TLockHolder TInstanceLock::ThisProgram()
{
    TLockHolder holder;
    if (QCoreApplication::instance())
        holder.Program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    holder.ProcessId = QCoreApplication::applicationPid();
    return holder;
}
