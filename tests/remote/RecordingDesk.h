#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QTimer>

#include "RemoteFaces.h"

// A desk that records what the server asks of it and plays each run's scripted events, at once
// or when the test says.
class TRecordingDesk : public TRemoteDesk
{
public:
    struct TStarted {
        QJsonObject Request;
        QString Origin;
        TEvents Events;
    };
    QList<TStarted> Started;
    QList<int> Forgotten;
    QList<int> Stopped;
    QStringList LogLines;
    QJsonObject CurrentStatus{{QStringLiteral("line"), QStringLiteral("/dev/ttyUSB0")},
                              {QStringLiteral("running"), QString()}};
    // Runs are held until Finish() instead of ending by themselves.
    bool Hold = false;
    // The next start is refused so.
    TStart::Refusal NextRefusal = TStart::Refusal::None;

    TStart Start(const QJsonObject& request, const QString& origin, TEvents events) override
    {
        if (NextRefusal != TStart::Refusal::None) {
            TStart refused;
            refused.refusal = std::exchange(NextRefusal, TStart::Refusal::None);
            refused.closing = {{QStringLiteral("command"), request.value(QStringLiteral("command"))},
                               {QStringLiteral("result"), QStringLiteral("finished")},
                               {QStringLiteral("succeeded"), false},
                               {QStringLiteral("reason"), QStringLiteral("refused by the desk")}};
            return refused;
        }
        Started.append({request, origin, events});
        const int run = int(Started.size());
        if (!Hold)
            QTimer::singleShot(0, [this, run] { Finish(run); });
        return {run, TStart::Refusal::None, {}};
    }
    // Tells run's result, progress, closing and end.
    void Finish(int run, int status = 0)
    {
        const TStarted& started = Started.at(run - 1);
        const QString command = started.Request.value(QStringLiteral("command")).toString();
        started.Events({TRemoteRunEvent::Kind::Progress, {}, QStringLiteral("block 1 of 1"), 0});
        started.Events({TRemoteRunEvent::Kind::Result,
                        {{QStringLiteral("command"), command},
                         {QStringLiteral("projector"), 1},
                         {QStringLiteral("result"), QStringLiteral("done")}},
                        {}, 0});
        started.Events({TRemoteRunEvent::Kind::Closing,
                        {{QStringLiteral("command"), command},
                         {QStringLiteral("result"), QStringLiteral("finished")},
                         {QStringLiteral("succeeded"), status == 0}},
                        {}, 0});
        started.Events({TRemoteRunEvent::Kind::Finished, {}, {}, status});
    }
    void Stop(int run, const QString&) override { Stopped.append(run); }
    void Forget(int run) override { Forgotten.append(run); }
    QJsonObject Status() const override { return CurrentStatus; }
    std::optional<bool> BeamLastSet(int) const override { return std::nullopt; }
    void Log(const QString& line) override { LogLines.append(line); }
};
