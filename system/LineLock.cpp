#include "LineLock.h"

#include "NameHash.h"

#include <QDateTime>

TLineLock::TLineLock(const QString& lineIdentity, const TLineLockPlace& place)
    : Line(lineIdentity), Where(place)
{
}

QString TLineLock::Key(const QString& lineIdentity)
{
    return QStringLiteral("line-%1").arg(NameHash(lineIdentity));
}

QString TLineLock::Problem() const
{
    return Failure;
}

void TLineLock::SetServes(bool serves)
{
    if (Named.Serves == serves || Named.ProcessId == 0)
        return;
    Named.Serves = serves;
    NameHolder();
}

void TLineLock::NameThisProgram()
{
    Named = TInstanceLock::ThisProgram();
    Named.Line = Line;
    Named.Since = QDateTime::currentDateTimeUtc();
    NameHolder();
}
