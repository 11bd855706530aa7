#include "PjlinkRefusalLog.h"

#include <RemoteFaces.h>

TPjlinkRefusalLog::TPjlinkRefusalLog(TRemoteDesk& desk, int intervalMs) : Desk(desk)
{
    Quiet.setSingleShot(true);
    Quiet.setInterval(intervalMs);
    QObject::connect(&Quiet, &QTimer::timeout, [this] { TellUntold(); });
}

void TPjlinkRefusalLog::Log(const QString& line)
{
    if (Quiet.isActive()) {
        ++Untold;
        LastUntold = line;
        return;
    }
    Desk.Log(line);
    Quiet.start();
}

void TPjlinkRefusalLog::TellUntold()
{
    if (Untold == 0)
        return;
    if (Untold == 1)
        Desk.Log(LastUntold);
    else
        Desk.Log(LastUntold +
                 QStringLiteral(" (the last of %1 refused connections not logged one by one)")
                     .arg(Untold));
    Untold = 0;
    Quiet.start();
}
