#pragma once

// A desk for the network faces' tests that answers as the owner's desk does: each projector's
// result object one after the other, a press's answer taking AnswerMs, then the closing object and
// Finished; a block program or scan tells its progress on the way. What it was asked is kept in
// Requests. A projector listed in Silent gives no answer; with Stuck set a run gives its results
// only once Release() is called.

#include "RemoteFaces.h"

#include <QJsonArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <vector>

class TAnsweringDesk : public QObject, public TRemoteDesk
{
public:
    int First = 1;
    int Last = 4;
    QStringList Sets{QStringLiteral("3.1"), QStringLiteral("2.32")};
    QSet<int> Silent;
    int AnswerMs = 30;
    bool Stuck = false;
    // A block program's or scan's steps, each of them a progress event, then a result per
    // projector.
    int JobSteps = 3;

    QList<QJsonObject> Requests;
    QStringList Origins;
    QStringList LogLines;
    QList<int> Stopped;

    // The number of requests of command, with the named field's value when given.
    int Count(const QString& command, const QString& field = {}, const QString& value = {}) const
    {
        int count = 0;
        for (const QJsonObject& request : Requests)
            if (request.value("command").toString() == command &&
                (field.isEmpty() || request.value(field).toVariant().toString() == value))
                ++count;
        return count;
    }

    // The stuck runs go on.
    void Release()
    {
        Stuck = false;
        for (const auto& run : Runs)
            if (!run->Planned.isEmpty())
                run->Timer.start();
    }

    TStart Start(const QJsonObject& request, const QString& origin, TEvents events) override
    {
        const QString command = request.value("command").toString();
        static const QStringList Commands{"key",  "beam", "text",       "source", "step",
                                          "values", "scan", "fast-setup", "compare"};
        if (!Commands.contains(command))
            return Refuse(request, TStart::Refusal::BadRequest, "not offered on the network");
        const bool job = command == "scan" || command == "fast-setup" || command == "compare";
        if (job && !Running.isEmpty())
            return Refuse(request, TStart::Refusal::Busy, "a block program or scan runs: " + Running);
        Requests.append(request);
        Origins.append(origin);
        TRun* run = Runs.emplace_back(std::make_unique<TRun>(++LastRun, request, std::move(events))).get();
        if (job)
            Running = QStringLiteral("%1 (%2)").arg(Words(request), origin);
        PlanRun(*run, job);
        run->Timer.setInterval(AnswerMs);
        QObject::connect(&run->Timer, &QTimer::timeout, this, [this, run] { Step(*run); });
        if (!Stuck)
            run->Timer.start();
        return TStart{run->Number, TStart::Refusal::None, {}};
    }

    void Stop(int run, const QString&) override
    {
        Stopped.append(run);
        if (TRun* stopping = RunNumbered(run))
            stopping->Stopping = true;
    }

    void Forget(int run) override
    {
        if (TRun* forgotten = RunNumbered(run))
            forgotten->Events = nullptr;
    }

    QJsonObject Status() const override
    {
        return {{"line", "/dev/ttyUSB0"},
                {"owner", QJsonObject{{"program", "quorvane"},
                                      {"process", 1234},
                                      {"since", "2027-01-03T05:00:00Z"}}},
                {"range", QJsonObject{{"first", First}, {"last", Last}}},
                {"sets", QJsonArray::fromStringList(Sets)},
                {"running", Running}};
    }

    std::optional<bool> BeamLastSet(int projector) const override { return Beams.value(projector); }

    void Log(const QString& line) override { LogLines.append(line); }

private:
    // A run's events, each told on a tick of its timer.
    struct TRun {
        TRun(int number, QJsonObject request, TEvents events)
            : Number(number), Request(std::move(request)), Events(std::move(events))
        {
        }
        int Number;
        QJsonObject Request;
        TEvents Events;
        QList<TRemoteRunEvent> Planned;
        bool Stopping = false;
        QTimer Timer;
    };

    int LastRun = 0;
    std::vector<std::unique_ptr<TRun>> Runs; // kept to the desk's end, ended ones too

    TRun* RunNumbered(int number) const
    {
        return number >= 1 && number <= int(Runs.size()) ? Runs[size_t(number - 1)].get() : nullptr;
    }

    QString Running;
    QMap<int, std::optional<bool>> Beams;
    QMap<int, QMap<QString, int>> Percents; // projector -> value -> percent
    QMap<int, int> Sources;

    static const inline QStringList ColourValues{"red-gain",   "red-cut-off",   "green-gain",
                                                 "green-cut-off", "blue-gain", "blue-cut-off"};

    TStart Refuse(const QJsonObject& request, TStart::Refusal refusal, const QString& reason)
    {
        const QJsonObject closing{{"command", request.value("command")},
                                  {"result", refusal == TStart::Refusal::Busy ? "busy" : "usage"},
                                  {"succeeded", false},
                                  {"outcome", "did not start"},
                                  {"reason", reason}};
        return TStart{0, refusal, closing};
    }

    static QString Words(const QJsonObject& request)
    {
        const QString command = request.value("command").toString();
        if (command == "scan")
            return QStringLiteral("scan");
        return QStringLiteral("%1 %2").arg(command == "compare" ? "compare" : "fast setup",
                                           request.value("set").toString());
    }

    QList<int> Projectors(const QJsonObject& request) const
    {
        const QJsonValue projector = request.value("projector");
        if (projector.isDouble())
            return {projector.toInt()};
        QList<int> all;
        for (int address = First; address <= Last; ++address)
            all.append(address);
        return all;
    }

    // Each projector's answer as the desk would give it, and what the line now holds.
    QJsonObject Answer(const QJsonObject& request, int projector)
    {
        QJsonObject result = request;
        result.remove("projector");
        result.insert("projector", projector);
        const QString command = request.value("command").toString();
        if (Silent.contains(projector)) {
            result.insert("result", "no-answer");
            result.insert("reason", "no acknowledgement came (TIMEOUT)");
            // As the desk tells it: the values that came, none.
            if (command == "values")
                result.insert("values", QJsonObject());
            return result;
        }
        result.insert("result", "done");
        if (command == "beam")
            Beams[projector] = request.value("state").toString() == "on";
        if (command == "source") {
            if (request.contains("source"))
                Sources[projector] = request.value("source").toInt();
            result.insert("source", Sources.value(projector, 3));
        }
        const QString value = request.value("value").toString();
        if (command == "step" && ColourValues.contains(value)) {
            const int step = request.value("direction").toString() == "up" ? 1 : -1;
            const int percent = qBound(0, Percents[projector].value(value, 50) + step, 100);
            Percents[projector][value] = percent;
            result.insert("percent", percent);
        }
        if (command == "values") {
            QJsonObject values;
            for (const QString& colour : ColourValues)
                values.insert(colour, Percents[projector].value(colour, 50));
            result.insert("values", values);
        }
        return result;
    }

    void PlanRun(TRun& run, bool job)
    {
        const QString command = run.Request.value("command").toString();
        const QList<int> projectors = job && command != "scan" ? Projectors({}) : Projectors(run.Request);
        int done = 0;
        for (int projector : projectors) {
            if (job)
                for (int step = 1; step <= JobSteps; ++step)
                    run.Planned.append({TRemoteRunEvent::Kind::Progress, {},
                                        QStringLiteral("projector %1: step %2 of %3")
                                            .arg(projector).arg(step).arg(JobSteps)});
            QJsonObject result = Answer(job ? QJsonObject{{"command", command}} : run.Request, projector);
            if (job && run.Request.contains("set"))
                result.insert("set", run.Request.value("set"));
            done += result.value("result").toString() == "done";
            run.Planned.append({TRemoteRunEvent::Kind::Result, result, {}});
        }
        const bool succeeded = done == projectors.size();
        const QJsonObject closing{
            {"command", command},
            {"result", "finished"},
            {"succeeded", succeeded},
            {"outcome", QStringLiteral("finished: %1 of %2 projectors done").arg(done).arg(projectors.size())}};
        run.Planned.append({TRemoteRunEvent::Kind::Closing, closing, {}});
        run.Planned.append({TRemoteRunEvent::Kind::Finished, {}, {}, succeeded ? 0 : 1});
    }

    void Step(TRun& run)
    {
        if (run.Stopping && run.Planned.size() >= 2) {
            // The rest of the run as a stop gives it: its closing says so.
            while (run.Planned.size() > 2)
                run.Planned.removeFirst();
            QJsonObject closing = run.Planned.first().object;
            closing.insert("result", "stopped");
            closing.insert("succeeded", false);
            closing.insert("outcome", "stopped");
            run.Planned.first().object = closing;
            run.Planned.last().status = 1;
            run.Stopping = false;
        }
        const TRemoteRunEvent event = run.Planned.takeFirst();
        if (event.kind == TRemoteRunEvent::Kind::Finished) {
            run.Timer.stop();
            const QString command = run.Request.value("command").toString();
            if (command == "scan" || command == "fast-setup" || command == "compare")
                Running.clear();
        }
        if (run.Events)
            run.Events(event);
    }
};
