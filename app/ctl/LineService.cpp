#include "LineService.h"

#include "CtlRun.h"
#include "DeskCommand.h"
#include "GivenPaths.h"
#include "LineTunnel.h"
#include "PeerUser.h"
#include "TunnelMessages.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QLocalServer>
#include <QLocalSocket>

namespace
{

// The most words a request's command line may have, and the longest word: far beyond any
// command of the desk, far below what would cost the owner.
constexpr qsizetype ArgumentLimit = 64;
constexpr qsizetype ArgumentLengthLimit = 4096;
// How often waiting requests look at the line again.
constexpr int WaitingRetryMs = 250;

// A name that the peer gave, as it may stand in the owner's log and status.
QString PlainName(const QString& name)
{
    QString plain;
    for (const QChar c : name.left(64))
        plain += c.isPrint() ? c : QChar('?');
    return plain.isEmpty() ? QStringLiteral("a program") : plain;
}

// A line of a served run's log, "[blocks] TEXT", marked with the program it ran for: "[blocks,
// quorvanectl 1234] TEXT", and "[quorvanectl 1234] TEXT" for the program's own lines.
// who: the program with its process ("quorvanectl 1234"), or the client of a network face
// ("remote 192.0.2.7"), whose lines the run writes as quorvanectl's.
QString MarkedFor(const QString& line, const QString& program, const QString& who)
{
    const qsizetype end = line.indexOf(QLatin1Char(']'));
    if (!line.startsWith(QLatin1Char('[')) || end < 0)
        return line;
    const QString section = line.mid(1, end - 1);
    return QLatin1Char('[') + (section == program ? who : section + QStringLiteral(", ") + who) +
           line.mid(end);
}

} // namespace

struct TLineService::TClient {
    TOwnerChannel* Channel = nullptr;
    QString Program;
    qint64 ProcessId = 0;
    enum class TState { Hello, Waiting, Running, Tunnel, TurnedAway, Ended } State = TState::Hello;
    // Done with: removed from the clients at the next turn of the event loop.
    bool Dropped = false;
    TCtlRequest Request;
    QStringList Arguments;
    // The request's files, opened from the program's working directory, told as it gave them.
    TGivenPaths Paths;
    QDeadlineTimer WaitDeadline;
    std::unique_ptr<TCtlRun> Run;
    TDeskSettingsOf Settings;
    // A window's, once the line is lent to it.
    TLineTunnel* Tunnel = nullptr;

    QString Who() const { return QStringLiteral("%1 (process %2)").arg(Program).arg(ProcessId); }
    // What the program is at, for `quorvanectl status`.
    QString StateWords() const
    {
        switch (State) {
        case TState::Waiting:
            return QStringLiteral("waiting");
        case TState::Tunnel:
            return QStringLiteral("lent");
        default:
            return QStringLiteral("running");
        }
    }
};

// How the frames of a program served are marked in the traffic log: "quorvanectl 1234".
QString TLineService::Origin(const TClient& client)
{
    return QStringLiteral("%1 %2").arg(client.Program).arg(client.ProcessId);
}

TLineService::TLineService(TLine& line, int sendIntervalMs, QString journalFile, TOwner owner,
                           QObject* parent)
    : QObject(parent), Line(line), SendIntervalMs(sendIntervalMs),
      JournalFile(std::move(journalFile)), Owner(std::move(owner)), Server(new QLocalServer(this))
{
    Server->setSocketOptions(QLocalServer::UserAccessOption);
    Server->setMaxPendingConnections(ConnectionLimit);
    connect(Server, &QLocalServer::newConnection, this, &TLineService::Accept);
    WaitingRetry.setInterval(WaitingRetryMs);
    connect(&WaitingRetry, &QTimer::timeout, this, &TLineService::RetryWaiting);
}

TLineService::~TLineService()
{
    for (const auto& client : Clients) {
        // A client dropped just before the end has its channel deleted already, but may still
        // stand among the clients.
        if (client->Dropped)
            continue;
        client->Channel->disconnect(this);
        if (client->Run)
            client->Run->disconnect(this);
    }
}

bool TLineService::Listen(const QString& socketName, QString* why)
{
    // The socket of an owner that ended without closing it: whoever holds the line's lock may
    // take its place.
    QLocalServer::removeServer(socketName);
    if (Server->listen(socketName))
        return true;
    if (why)
        *why = Server->errorString();
    return false;
}

QString TLineService::ServedRunning(const TClient* besides) const
{
    for (const auto& client : Clients) {
        if (client.get() == besides)
            continue;
        const QString running = client->State == TClient::TState::Running && client->Run
                                    ? client->Run->Running()
                                : client->State == TClient::TState::Tunnel
                                    ? client->Tunnel->ClientRunning()
                                    : QString();
        if (!running.isEmpty())
            return QStringLiteral("%1, for %2").arg(running, client->Who());
    }
    for (const TFaceRun& face : FaceRuns) {
        if (const QString running = face.Run->Running(); !running.isEmpty())
            return QStringLiteral("%1, for %2").arg(running, face.Origin);
    }
    return QString();
}

void TLineService::TellTunnelsBusy()
{
    for (const auto& client : Clients) {
        if (client->State == TClient::TState::Tunnel)
            client->Tunnel->TellBusy(BusyWith(client.get()));
    }
}

int TLineService::RunsUnderWay() const
{
    int runs = 0;
    for (const auto& client : Clients)
        runs += client->Run && !client->Run->HasEnded();
    for (const TFaceRun& face : FaceRuns)
        runs += !face.Run->HasEnded();
    return runs;
}

QString TLineService::BusyWith(const TClient* besides) const
{
    if (OwnerRunning) {
        if (const QString own = OwnerRunning(); !own.isEmpty())
            return QStringLiteral("%1, for %2 (process %3)").arg(own, Owner.Program).arg(Owner.ProcessId);
    }
    return ServedRunning(besides);
}

QString TLineService::BusyFor(const TClient& client) const
{
    const bool ownsTheLine =
        IsBlockProgram(client.Request.Command) || client.Request.Command == TDeskCommand::Scan;
    return ownsTheLine ? BusyWith() : QString();
}

void TLineService::Close(const QString& why)
{
    ClosedWhy = why;
    Server->close();
    for (const auto& client : Clients) {
        if (client->State == TClient::TState::Waiting || client->State == TClient::TState::Hello)
            SendBack(*client, why);
        else if (client->State == TClient::TState::Tunnel)
            EndTunnel(*client, why);
    }
    if (RunsUnderWay() == 0)
        emit AllEnded();
}

void TLineService::StopRuns(const QString& why)
{
    for (const auto& client : Clients) {
        if (client->Run)
            client->Run->Stop(why);
    }
    for (const TFaceRun& face : FaceRuns)
        face.Run->Stop(why);
}

void TLineService::Accept()
{
    while (QLocalSocket* socket = Server->nextPendingConnection()) {
        // Beyond twice the limit a connection is not even told why: a flood of connections must
        // not use up the owner's descriptors, or its socket would close for good.
        if (!PeerIsThisUser(socket->socketDescriptor()) ||
            Clients.size() >= 2 * ConnectionLimit) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* channel = new TOwnerChannel(socket, this);
        auto client = std::make_unique<TClient>();
        client->Channel = channel;
        TClient& added = *client;
        Clients.push_back(std::move(client));
        connect(channel, &TOwnerChannel::Received, this, [this, &added](const QJsonObject& message) {
            if (added.State == TClient::TState::TurnedAway)
                added.Channel->End(QStringLiteral("turned away"));
            else if (added.State == TClient::TState::Hello)
                Hello(added, message);
            else if (added.State == TClient::TState::Tunnel)
                return; // the tunnel reads its own messages
            else if (message.contains(QLatin1String("stop")) && added.Run)
                added.Run->Stop(message.value(QLatin1String("stop")).toString().left(200));
            else if (message.contains(QLatin1String("stop")))
                Refuse(added, QStringLiteral("asked to end while waiting for the line"));
        });
        connect(channel, &TOwnerChannel::Ended, this, [this, &added] {
            // A program that goes away mid-request stops its run in order, as its Ctrl-C would.
            if (added.Run && !added.Run->HasEnded()) {
                added.Run->Stop(QStringLiteral("%1 that asked for it has gone").arg(added.Who()));
                return;
            }
            Drop(added);
        });
        if (Clients.size() > ConnectionLimit) {
            TurnAway(added, QStringLiteral("the owner of the line serves %1 programs already")
                                .arg(ConnectionLimit));
            continue;
        }
        channel->AwaitMessageWithin(HelloWaitMs);
    }
}

void TLineService::TurnAway(TClient& client, const QString& why)
{
    // Closed once its first message has come, not at once: a program that says hello as it
    // connects would find the connection closed under its hello, and lose the reason with it.
    client.State = TClient::TState::TurnedAway;
    client.Channel->Send({{QStringLiteral("refused"), why}});
    client.Channel->AwaitMessageWithin(HelloWaitMs);
}

void TLineService::Hello(TClient& client, const QJsonObject& hello)
{
    client.Program = PlainName(hello.value(QLatin1String("program")).toString());
    client.ProcessId = hello.value(QLatin1String("pid")).toInteger();
    client.Channel->AwaitMessageWithin(0);
    const QString kind = hello.value(QLatin1String("hello")).toString();
    if (!ClosedWhy.isEmpty())
        return SendBack(client, ClosedWhy);
    if (kind == u"request")
        return TakeRequest(client, hello);
    if (kind == u"status")
        return TellStatus(client);
    if (kind == u"tunnel")
        return OpenTunnel(client);
    Refuse(client, QStringLiteral("the owner of the line does not know \"%1\"").arg(PlainName(kind)));
}

void TLineService::TakeRequest(TClient& client, const QJsonObject& hello)
{
    const QJsonArray words = hello.value(QLatin1String("arguments")).toArray();
    const QString directory = hello.value(QLatin1String("directory")).toString();
    if (words.size() > ArgumentLimit || !QDir::isAbsolutePath(directory))
        return Refuse(client, QStringLiteral("the request is not one of quorvanectl"));
    for (const QJsonValue& word : words) {
        if (!word.isString() || word.toString().size() > ArgumentLengthLimit)
            return Refuse(client, QStringLiteral("the request is not one of quorvanectl"));
        client.Arguments.append(word.toString());
    }
    const std::optional<TDeskSettingsOf> settings =
        DeskSettingsFromJson(hello.value(QLatin1String("settings")).toObject());
    if (!settings)
        return Refuse(client, QStringLiteral("the request is not one of quorvanectl"));
    client.Settings = *settings;
    client.Request = ParseCtlRequest(client.Arguments);
    if (client.Request.kind == TCtlRequest::Kind::UsageError)
        return Refuse(client, client.Request.Error);
    if (client.Request.kind != TCtlRequest::Kind::Run)
        return Refuse(client, QStringLiteral("the owner of the line runs the desk's commands only"));
    client.Paths = TGivenPaths(client.Request, directory);
    StartOrWait(client);
}

void TLineService::StartOrWait(TClient& client)
{
    const QString busy = BusyFor(client);
    if (busy.isEmpty())
        return StartRun(client);
    if (client.Request.WaitSeconds == 0)
        return Refuse(client, QStringLiteral("the line is busy: %1; --wait SECONDS waits for it")
                                  .arg(busy));
    int waiting = 0;
    for (const auto& other : Clients)
        waiting += other->State == TClient::TState::Waiting;
    if (waiting >= WaitingLimit)
        return Refuse(client, QStringLiteral("the line is busy: %1; and %2 requests wait for it "
                                             "already")
                                  .arg(busy)
                                  .arg(WaitingLimit));
    client.Channel->Send({{QStringLiteral("taken"), true}});
    client.State = TClient::TState::Waiting;
    client.WaitDeadline = QDeadlineTimer(qint64(client.Request.WaitSeconds) * 1000);
    WaitingRetry.start();
}

void TLineService::RetryWaiting()
{
    bool anyWaiting = false;
    for (const auto& client : Clients) {
        if (client->State != TClient::TState::Waiting)
            continue;
        const QString busy = BusyFor(*client);
        if (busy.isEmpty())
            StartRun(*client);
        else if (client->WaitDeadline.hasExpired())
            Refuse(*client, QStringLiteral("the line stayed busy for %1 s: %2")
                                .arg(client->Request.WaitSeconds)
                                .arg(busy));
        else
            anyWaiting = true;
    }
    if (!anyWaiting)
        WaitingRetry.stop();
}

void TLineService::StartRun(TClient& client)
{
    if (client.State != TClient::TState::Waiting)
        client.Channel->Send({{QStringLiteral("taken"), true}});
    client.State = TClient::TState::Running;
    client.Run = std::make_unique<TCtlRun>(Line, SendIntervalMs, client.Settings, client.Request,
                                           client.Arguments, JournalFile);
    client.Run->SetOrigin(Origin(client));
    TCtlRun* run = client.Run.get();
    TOwnerChannel* channel = client.Channel;
    const TGivenPaths& paths = client.Paths;
    connect(run, &TCtlRun::Printed, channel, [channel, &paths](const QString& line) {
        channel->Send({{QStringLiteral("print"), paths.AsGiven(line)}});
    });
    connect(run, &TCtlRun::Warned, channel, [channel, &paths](const QString& text) {
        channel->Send({{QStringLiteral("warn"), paths.AsGiven(text)}});
    });
    connect(run, &TCtlRun::Progress, channel, [channel](const QString& text) {
        channel->Send({{QStringLiteral("progress"), text}});
    });
    connect(run, &TCtlRun::Logged, this, [this, &client](const QString& line) {
        emit Logged(MarkedFor(line, client.Program, Origin(client)));
    });
    connect(run, &TCtlRun::Finished, this, [this, &client](int status) {
        client.State = TClient::TState::Ended;
        if (client.Channel->IsOpen()) {
            client.Channel->Send({{QStringLiteral("end"), status}});
            client.Channel->End(QStringLiteral("the request is done"));
        } else {
            Drop(client);
        }
        RunEnded();
    });
    run->Start();
    TellTunnelsBusy();
}

void TLineService::RunEnded()
{
    if (!ClosedWhy.isEmpty() && RunsUnderWay() == 0)
        emit AllEnded();
    RetryWaiting();
    TellTunnelsBusy();
}

TCtlRun* TLineService::StartFaceRun(const TCtlRequest& request, const TDeskSettingsOf& settings,
                                    const QString& origin,
                                    const std::function<void(TCtlRun& run)>& connectRun,
                                    QString* why)
{
    const bool ownsTheLine = IsBlockProgram(request.Command) || request.Command == TDeskCommand::Scan;
    const QString busy = ownsTheLine ? BusyWith() : QString();
    if (!ClosedWhy.isEmpty() || !busy.isEmpty()) {
        *why = ClosedWhy.isEmpty() ? QStringLiteral("the line is busy: %1").arg(busy)
                                   : QStringLiteral("the owner of the line is ending: %1").arg(ClosedWhy);
        return nullptr;
    }
    FaceRuns.push_back({std::make_unique<TCtlRun>(Line, SendIntervalMs, settings, request,
                                                  QStringList{DeskCommandName(request.Command)},
                                                  JournalFile),
                        origin});
    TCtlRun* run = FaceRuns.back().Run.get();
    run->SetOrigin(origin);
    connect(run, &TCtlRun::Logged, this, [this, origin](const QString& line) {
        emit Logged(MarkedFor(line, QStringLiteral("quorvanectl"), origin));
    });
    // Kept until the run's own signal is over: the face's connections come after this one.
    connect(run, &TCtlRun::Finished, this, [this, run] {
        QMetaObject::invokeMethod(this, [this, run] {
            FaceRuns.remove_if([run](const TFaceRun& face) { return face.Run.get() == run; });
        }, Qt::QueuedConnection);
        RunEnded();
    });
    connectRun(*run);
    run->Start();
    TellTunnelsBusy();
    return run;
}

void TLineService::OpenTunnel(TClient& client)
{
    client.State = TClient::TState::Tunnel;
    client.Channel->Send(TunnelMessages::Welcome({Owner.Line, Owner.Program, Owner.ProcessId}));
    // The tunnel goes with its channel.
    client.Tunnel = new TLineTunnel(Line, *client.Channel, Origin(client), client.Channel);
    connect(client.Tunnel, &TLineTunnel::ClientRunningChanged, this, &TLineService::TellTunnelsBusy);
    client.Tunnel->TellBusy(BusyWith(&client));
    emit Logged(QStringLiteral("[%1] the line is lent to %2").arg(Owner.Program, client.Who()));
}

void TLineService::EndTunnel(TClient& client, const QString& why)
{
    client.State = TClient::TState::Ended;
    client.Channel->Send(TunnelMessages::Ended(why));
    client.Channel->End(why);
}

void TLineService::SendBack(TClient& client, const QString& why)
{
    client.State = TClient::TState::Ended;
    client.Channel->Send({{QStringLiteral("again"), why}});
    client.Channel->End(why);
}

void TLineService::Refuse(TClient& client, const QString& why)
{
    client.State = TClient::TState::Ended;
    client.Channel->Send({{QStringLiteral("refused"), why}});
    client.Channel->End(why);
}

void TLineService::TellStatus(TClient& client)
{
    QJsonArray served;
    for (const auto& other : Clients) {
        if (other->State != TClient::TState::Running && other->State != TClient::TState::Waiting &&
            other->State != TClient::TState::Tunnel)
            continue;
        served.append(QJsonObject{
            {QStringLiteral("program"), other->Program},
            {QStringLiteral("pid"), other->ProcessId},
            {QStringLiteral("request"), other->Arguments.join(QLatin1Char(' '))},
            {QStringLiteral("state"), other->StateWords()},
        });
    }
    client.State = TClient::TState::Ended;
    client.Channel->Send({{QStringLiteral("status"),
                           QJsonObject{
                               {QStringLiteral("line"), Owner.Line},
                               {QStringLiteral("owner"), Owner.Program},
                               {QStringLiteral("pid"), Owner.ProcessId},
                               {QStringLiteral("since"), Owner.Since.toString(Qt::ISODate)},
                               {QStringLiteral("running"), BusyWith()},
                               {QStringLiteral("served"), served},
                           }}});
    client.Channel->End(QStringLiteral("status told"));
}

void TLineService::Drop(TClient& client)
{
    if (client.Dropped)
        return;
    client.Dropped = true;
    client.State = TClient::TState::Ended;
    client.Channel->disconnect(this);
    client.Channel->deleteLater();
    if (client.Run) {
        client.Run->disconnect(this);
        client.Run.release()->deleteLater();
    }
    // Not while a loop over the clients may stand on it.
    QMetaObject::invokeMethod(
        this,
        [this] { Clients.remove_if([](const std::unique_ptr<TClient>& c) { return c->Dropped; }); },
        Qt::QueuedConnection);
}
