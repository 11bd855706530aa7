#pragma once

#include <functional>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>

#include "RemoteFaces.h"

// The long runs that a client starts and then follows (scan, fast setup, compare): each a job of
// its own number, whose events go to every WebSocket client and whose state GET /api/v1/jobs/N
// tells, also after it has ended (the last ones that ended are kept).
class TRemoteJobs
{
public:
    // tell: a message for every WebSocket client.
    TRemoteJobs(TRemoteDesk& desk, int kept, std::function<void(const QJsonObject&)> tell);
    ~TRemoteJobs();

    static bool IsJob(const QString& command);
    // Starts a job of request; the start's run is then the job's number.
    TRemoteDesk::TStart Start(const QJsonObject& request, const QString& origin);
    // The job's state, or an empty object when there is no such job.
    QJsonObject State(int job) const;
    // Asks a running job to stop in order; false when it is not running (ended, or no such job).
    bool Stop(int job, const QString& why);

private:
    struct TJob {
        int Run = 0;
        QString Command;
        bool Ended = false;
        QString Progress;
        QJsonArray Results;
        QJsonObject Closing;
        int Status = 0;
    };
    void OnEvent(int job, const TRemoteRunEvent& event);

    TRemoteDesk& Desk;
    const int Kept;
    std::function<void(const QJsonObject&)> Tell;
    QMap<int, TJob> Jobs;
    QList<int> EndedInOrder;
    int LastJob = 0;
};
