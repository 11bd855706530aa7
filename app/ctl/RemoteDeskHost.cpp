#include "RemoteDeskHost.h"

#include "CtlRun.h"
#include "LineService.h"
#include "RemoteRequest.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace
{

// A request that did not start, as the closing object of quorvanectl's run that did not.
QJsonObject NotStarted(const QJsonObject& request, const QString& result, const QString& reason)
{
    return {
        {QStringLiteral("command"), request.value(QLatin1String("command")).toString().left(40)},
        {QStringLiteral("outcome"), QStringLiteral("did not start")},
        {QStringLiteral("reason"), reason},
        {QStringLiteral("result"), result},
        {QStringLiteral("succeeded"), false},
    };
}

} // namespace

TRemoteDeskHost::TRemoteDeskHost(TLine& line, std::function<TDeskSettingsOf()> settings,
                                 QObject* parent)
    : QObject(parent), Beams(line), Settings(std::move(settings))
{
}

TRemoteDeskHost::~TRemoteDeskHost()
{
    for (auto& [number, run] : Runs) {
        if (run.Run)
            run.Run->disconnect(this);
    }
}

TRemoteDesk::TStart TRemoteDeskHost::Start(const QJsonObject& object, const QString& origin,
                                           TEvents events)
{
    const std::variant<TCtlRequest, QString> parsed = RemoteRequestFromJson(object);
    if (const QString* why = std::get_if<QString>(&parsed))
        return {0, TStart::Refusal::BadRequest, NotStarted(object, QStringLiteral("bad-request"), *why)};
    const int number = LastRun + 1;
    QString why = QStringLiteral("the line is not held here: its owner serves it");
    TCtlRun* run = !Service ? nullptr : Service->StartFaceRun(
        std::get<TCtlRequest>(parsed), Settings(), origin,
        [this, number](TCtlRun& started) { Connect(started, number); }, &why);
    if (!run)
        return {0, TStart::Refusal::Busy, NotStarted(object, QStringLiteral("line-busy"), why)};
    LastRun = number;
    Runs[number].Events = std::move(events);
    return {number, TStart::Refusal::None, {}};
}

void TRemoteDeskHost::Connect(TCtlRun& run, int number)
{
    Runs[number].Run = &run;
    // Queued: the face hears of a run only from the next turn of the event loop on, also of
    // one that ends as it starts.
    connect(&run, &TCtlRun::Printed, this, [this, number](const QString& line) { Printed(number, line); },
            Qt::QueuedConnection);
    connect(&run, &TCtlRun::Warned, this, [this, number](const QString& text) {
        Tell(number, {TRemoteRunEvent::Kind::Warning, {}, text, 0});
    }, Qt::QueuedConnection);
    connect(&run, &TCtlRun::Progress, this, [this, number](const QString& text) {
        Tell(number, {TRemoteRunEvent::Kind::Progress, {}, text, 0});
    }, Qt::QueuedConnection);
    connect(&run, &TCtlRun::Finished, this, [this, number](int status) { Finished(number, status); },
            Qt::QueuedConnection);
}

void TRemoteDeskHost::Tell(int number, const TRemoteRunEvent& event)
{
    const auto run = Runs.find(number);
    if (run != Runs.end() && run->second.Events)
        run->second.Events(event);
}

void TRemoteDeskHost::Printed(int number, const QString& line)
{
    const auto run = Runs.find(number);
    if (run == Runs.end())
        return;
    const std::optional<QJsonObject> before = std::exchange(
        run->second.Held, QJsonDocument::fromJson(line.toUtf8()).object());
    if (before)
        Tell(number, {TRemoteRunEvent::Kind::Result, *before, {}, 0});
}

void TRemoteDeskHost::Finished(int number, int status)
{
    const auto run = Runs.find(number);
    if (run == Runs.end())
        return;
    if (run->second.Held)
        Tell(number, {TRemoteRunEvent::Kind::Closing, *run->second.Held, {}, 0});
    Tell(number, {TRemoteRunEvent::Kind::Finished, {}, {}, status});
    Runs.erase(number);
}

void TRemoteDeskHost::Stop(int number, const QString& why)
{
    const auto run = Runs.find(number);
    if (run != Runs.end() && run->second.Run)
        run->second.Run->Stop(why);
}

void TRemoteDeskHost::Forget(int number)
{
    const auto run = Runs.find(number);
    if (run != Runs.end())
        run->second.Events = nullptr;
}

QJsonObject TRemoteDeskHost::Status() const
{
    const TDeskSettings settings = Settings().Values;
    const TAddressRange range = ExistingAddresses(settings.FirstProjector, settings.LastProjector);
    QJsonArray sets;
    for (const TBlockSet& set : BlockSets) {
        if (!(settings.*set.Directory).isEmpty())
            sets.append(QString::fromLatin1(set.Version));
    }
    const TLineService::TOwner owner = Service ? Service->LineOwner() : TLineService::TOwner{};
    return {
        {QStringLiteral("line"), owner.Line},
        {QStringLiteral("owner"),
         QJsonObject{{QStringLiteral("program"), owner.Program},
                     {QStringLiteral("process"), owner.ProcessId},
                     {QStringLiteral("since"), owner.Since.toUTC().toString(Qt::ISODate)}}},
        {QStringLiteral("range"),
         QJsonObject{{QStringLiteral("first"), range.First}, {QStringLiteral("last"), range.Last}}},
        {QStringLiteral("sets"), sets},
        {QStringLiteral("running"), Service ? Service->Running() : QString()},
    };
}

std::optional<bool> TRemoteDeskHost::BeamLastSet(int projector) const
{
    return Beams.BeamOn(projector);
}

void TRemoteDeskHost::Log(const QString& line)
{
    emit Logged(line);
}
