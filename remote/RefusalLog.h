#pragma once

// The day's log lines of what a network face refuses (PJLink: a wrong password, what is no
// command line, one connection too many; the remote server: a request for another host or from
// another site), bounded: after one is told, those that follow within the interval are only
// counted, and the last of them is told with the count at its end, so that a flood of bad
// connections writes one line or two in each interval.

#include <QString>
#include <QTimer>

class TRemoteDesk;

class TRefusalLog
{
public:
    TRefusalLog(TRemoteDesk& desk, int intervalMs);
    void Log(const QString& line);

private:
    void TellUntold();

    TRemoteDesk& Desk;
    QTimer Quiet;
    int Untold = 0;
    QString LastUntold;
};
