#include "RefusalLog.h"

#include "RemoteFaces.h"

TRefusalLog::TRefusalLog(TRemoteDesk& desk, int intervalMs) : Desk(desk)
{
    Quiet.setSingleShot(true);
    Quiet.setInterval(intervalMs);
    QObject::connect(&Quiet, &QTimer::timeout, [this] { TellUntold(); });
}

void TRefusalLog::Log(const QString& line)
{
    if (Quiet.isActive()) {
        ++Untold;
        LastUntold = line;
        return;
    }
    Desk.Log(line);
    Quiet.start();
}

void TRefusalLog::TellUntold()
{
    if (Untold == 0)
        return;
    if (Untold == 1)
        Desk.Log(LastUntold);
    else
        Desk.Log(LastUntold +
                 QStringLiteral(" (the last of %1 refusals not logged one by one)")
                     .arg(Untold));
    Untold = 0;
    Quiet.start();
}
