#pragma once

// The owner's desk as the PJLink face's tests need it: it answers each request as the desk would
// (a result for the projector, the closing, the end, from the next turn of the event loop on),
// with the outcome and source that the test sets for each projector, and keeps what the face
// asked and logged. Runs may be held until the test releases them.

#include <algorithm>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QTimer>
#include <RemoteFaces.h>

class TPjlinkDesk : public TRemoteDesk
{
public:
    int First = 1;
    int Last = 4;
    // The result word of each projector's answer ("done" when not set), the source it reports
    // (3 when not set), and a block program that keeps the line.
    QMap<int, QString> Outcome;
    QMap<int, int> Source;
    QMap<int, bool> Beam;
    bool Busy = false;
    // Runs wait for Release.
    bool Hold = false;

    QList<QJsonObject> Requests;
    QStringList Origins;
    QStringList Logged;
    QList<int> Forgotten;
    int MostUnderWay = 0;

    TStart Start(const QJsonObject& request, const QString& origin, TEvents events) override
    {
        Requests.append(request);
        Origins.append(origin);
        TStart start;
        if (Busy) {
            start.refusal = TStart::Refusal::Busy;
            start.closing = {{QStringLiteral("command"), request.value(QStringLiteral("command"))},
                             {QStringLiteral("result"), QStringLiteral("busy")},
                             {QStringLiteral("succeeded"), false}};
            return start;
        }
        start.run = ++Runs;
        UnderWay.append({start.run, request, std::move(events)});
        MostUnderWay = std::max(MostUnderWay, int(UnderWay.size()));
        if (!Hold)
            QTimer::singleShot(0, [this, run = start.run] { Finish(run); });
        return start;
    }
    void Release()
    {
        Hold = false;
        while (!UnderWay.isEmpty())
            Finish(UnderWay.first().Run);
    }
    void Stop(int, const QString&) override {}
    void Forget(int run) override { Forgotten.append(run); }
    QJsonObject Status() const override
    {
        return {{QStringLiteral("range"),
                 QJsonObject{{QStringLiteral("first"), First}, {QStringLiteral("last"), Last}}}};
    }
    std::optional<bool> BeamLastSet(int projector) const override
    {
        if (!Beam.contains(projector))
            return std::nullopt;
        return Beam.value(projector);
    }
    void Log(const QString& line) override { Logged.append(line); }

private:
    struct TRun {
        int Run = 0;
        QJsonObject Request;
        TEvents Events;
    };
    void Finish(int run)
    {
        const auto it = std::find_if(UnderWay.begin(), UnderWay.end(),
                                     [run](const TRun& r) { return r.Run == run; });
        if (it == UnderWay.end())
            return;
        const TRun finished = *it;
        UnderWay.erase(it);
        const QString command = finished.Request.value(QStringLiteral("command")).toString();
        const int projector = finished.Request.value(QStringLiteral("projector")).toInt();
        const QString word = Outcome.value(projector, QStringLiteral("done"));
        QJsonObject result = finished.Request;
        result.insert(QStringLiteral("result"), word);
        if (word != QStringLiteral("done"))
            result.insert(QStringLiteral("reason"), QStringLiteral("no acknowledgement came"));
        else if (command == QStringLiteral("source") && !result.contains(QStringLiteral("source")))
            result.insert(QStringLiteral("source"), Source.value(projector, 3));
        else if (command == QStringLiteral("beam"))
            Beam.insert(projector, result.value(QStringLiteral("state")) == QStringLiteral("on"));
        const bool done = word == QStringLiteral("done");
        if (Forgotten.contains(run))
            return;
        TRemoteRunEvent event;
        event.object = result;
        finished.Events(event);
        event.kind = TRemoteRunEvent::Kind::Closing;
        event.object = {{QStringLiteral("command"), command},
                        {QStringLiteral("result"), QStringLiteral("finished")},
                        {QStringLiteral("succeeded"), done}};
        finished.Events(event);
        event.kind = TRemoteRunEvent::Kind::Finished;
        event.object = {};
        event.status = done ? 0 : 1;
        finished.Events(event);
    }

    int Runs = 0;
    QList<TRun> UnderWay;
};
