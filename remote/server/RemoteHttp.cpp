#include "RemoteHttp.h"

#include "FaceAddresses.h"

#include <algorithm>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>

#include "PageFiles.h"
#include "RemoteAccess.h"
#include "RemoteJobs.h"
#include "RequestOrigin.h"
#include "SocketEnd.h"

namespace {

const QString ApiRoot = QStringLiteral("/api/v1/");
const QString WebSocketPath = QStringLiteral("/api/v1/ws");

// The commands that a request may name in its path.
bool IsNetworkCommand(const QString& command)
{
    static const QStringList commands{
        QStringLiteral("key"),  QStringLiteral("beam"),   QStringLiteral("text"),
        QStringLiteral("source"), QStringLiteral("step"), QStringLiteral("values"),
        QStringLiteral("scan"), QStringLiteral("fast-setup"), QStringLiteral("compare")};
    return commands.contains(command);
}

QByteArray Json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

int RefusalStatus(TRemoteDesk::TStart::Refusal refusal)
{
    return refusal == TRemoteDesk::TStart::Refusal::Busy ? 409 : 400;
}

} // namespace

TRemoteHttp::TRemoteHttp(TRemoteDesk& desk, TRemoteAccess& access, TRemoteJobs& jobs,
                         const TRemoteLimits& limits, QObject* parent)
    : QAbstractHttpServer(parent), Desk(desk), Access(access), Jobs(jobs), Limits(limits)
{
}

TRemoteHttp::~TRemoteHttp()
{
    for (const TOwed& owed : std::as_const(Owed))
        Desk.Forget(owed.Run);
}

bool TRemoteHttp::AnswerOwed(const QTcpSocket* socket) const
{
    return Owed.contains(socket);
}

QList<TRemoteClient> TRemoteHttp::Clients() const
{
    return Admitted.values();
}

void TRemoteHttp::Answer(QTcpSocket* socket, int status, const QJsonObject& body,
                         const THeaders& headers)
{
    socket->write(HttpAnswer(status, "application/json", Json(body), headers));
}

void TRemoteHttp::Refuse(QTcpSocket* socket, int status, const QString& why,
                         const THeaders& headers)
{
    socket->write(HttpAnswer(status, "application/json", ErrorBody(why), headers));
}

QString TRemoteHttp::LogLine(const QString& address, const QString& what)
{
    return QStringLiteral("[remote] %1: %2").arg(address, what);
}

void TRemoteHttp::Log(const QString& address, const QString& what)
{
    Desk.Log(LogLine(address, what));
}

bool TRemoteHttp::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    Track(socket);
    // A request sent before the answer of the one before it (pipelined): its refusal follows that
    // answer. More of them than a client could mean is the end of the connection.
    if (const auto owed = Owed.find(socket); owed != Owed.end()) {
        if (++owed->RefusedAfter > Limits.RequestsUnderWay)
            socket->abort();
        return true;
    }
    const QString address = ClientAddress(socket->peerAddress());
    const QByteArray host = request.value("host");
    const QByteArray origin = request.value("origin");
    const bool upgrade = request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
    if (!IsOwnHost(host)) {
        Refusals.Log(LogLine(address, QStringLiteral("refused a request for another host")));
        Refuse(socket, 403, QStringLiteral("not a name of this computer"));
        return !upgrade;
    }
    if (!origin.isEmpty() && !IsOwnOrigin(origin, host)) {
        Refusals.Log(LogLine(address, QStringLiteral("refused a request from another site")));
        Refuse(socket, 403, QStringLiteral("a request from another site"));
        return !upgrade;
    }
    const QString path = request.url().path();
    if (upgrade) {
        // Refused: the upgrade is not made, and the connection ends after the refusal.
        return path == WebSocketPath && LetIn(request, socket);
    }
    if (path.startsWith(ApiRoot))
        Api(request, socket, path.mid(ApiRoot.size()));
    else
        ServePage(request, socket);
    return true;
}

void TRemoteHttp::missingHandler(const QHttpServerRequest&, QTcpSocket* socket)
{
    socket->disconnectFromHost();
}

void TRemoteHttp::ServePage(const QHttpServerRequest& request, QTcpSocket* socket)
{
    TPageFile file;
    if (!FindPageFile(request.url().path(), &file)) {
        Refuse(socket, 404, QStringLiteral("no such page"));
        return;
    }
    if (request.method() != QHttpServerRequest::Method::Get) {
        Refuse(socket, 405, QStringLiteral("the page is only read"), {{"Allow", "GET"}});
        return;
    }
    socket->write(HttpAnswer(200, file.ContentType, file.Body, PageHeaders()));
}

void TRemoteHttp::Api(const QHttpServerRequest& request, QTcpSocket* socket, const QString& path)
{
    const auto method = request.method();
    if (path == QLatin1String("session")) {
        Session(request, socket);
        return;
    }
    const bool known = path == QLatin1String("status") || path.startsWith(QLatin1String("jobs/"))
        || path == QLatin1String("ws") || IsNetworkCommand(path);
    if (!known) {
        Refuse(socket, 404, QStringLiteral("no such path"));
        return;
    }
    if (!LetIn(request, socket))
        return;
    if (path == QLatin1String("status")) {
        if (method != QHttpServerRequest::Method::Get)
            Refuse(socket, 405, QStringLiteral("status is only read"), {{"Allow", "GET"}});
        else
            Answer(socket, 200, Desk.Status());
    } else if (path.startsWith(QLatin1String("jobs/"))) {
        Job(request, socket, path.mid(5));
    } else if (path == QLatin1String("ws")) {
        Refuse(socket, 400, QStringLiteral("a WebSocket upgrade is expected"));
    } else if (method != QHttpServerRequest::Method::Post) {
        Refuse(socket, 405, QStringLiteral("a command is posted"), {{"Allow", "POST"}});
    } else {
        Command(request, socket, path);
    }
}

bool TRemoteHttp::LetIn(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const QString address = ClientAddress(socket->peerAddress());
    const TRemoteAccess::TCheck check =
        Access.CheckRequest(request.value("authorization"), request.value("cookie"), address);
    switch (check.Verdict) {
    case TRemoteAccess::TVerdict::Granted:
        Admit(socket, check.Kind);
        return true;
    case TRemoteAccess::TVerdict::Missing:
        Refuse(socket, 401, QStringLiteral("the access code is needed"));
        return false;
    case TRemoteAccess::TVerdict::SessionEnded:
        Refuse(socket, 401, QStringLiteral("the session has ended; the access code is needed"));
        return false;
    case TRemoteAccess::TVerdict::Waiting:
        Refuse(socket, 429, QStringLiteral("too many wrong access codes; try again later"),
               {{"Retry-After", QByteArray::number(check.RetryAfterSeconds)}});
        return false;
    case TRemoteAccess::TVerdict::Wrong:
        break;
    }
    Log(address, QStringLiteral("wrong access code (%1 tries)").arg(check.Tries));
    emit Changed();
    Refuse(socket, 401, QStringLiteral("wrong access code"));
    return false;
}

void TRemoteHttp::Admit(QTcpSocket* socket, const QString& kind)
{
    if (Admitted.contains(socket))
        return;
    const QString address = ClientAddress(socket->peerAddress());
    Admitted.insert(socket, {address, kind, QDateTime::currentDateTimeUtc()});
    emit Changed();
}

void TRemoteHttp::Session(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const auto method = request.method();
    if (method == QHttpServerRequest::Method::Delete) {
        Access.EndSession(request.value("cookie"));
        Answer(socket, 200, {{QStringLiteral("session"), QStringLiteral("ended")}},
               {{"Set-Cookie", TRemoteAccess::SessionCookie
                                   + "=; HttpOnly; SameSite=Strict; Path=/; Max-Age=0"}});
        return;
    }
    if (method != QHttpServerRequest::Method::Post) {
        Refuse(socket, 405, QStringLiteral("a session is opened or ended"),
               {{"Allow", "POST, DELETE"}});
        return;
    }
    QJsonParseError error;
    const QJsonDocument body = QJsonDocument::fromJson(request.body(), &error);
    if (error.error != QJsonParseError::NoError || !body.isObject()) {
        Refuse(socket, 400, QStringLiteral("not a JSON object"));
        return;
    }
    const QString address = ClientAddress(socket->peerAddress());
    QByteArray session;
    const TRemoteAccess::TCheck check =
        Access.CheckCode(body.object().value(QStringLiteral("code")).toString(), address, &session);
    switch (check.Verdict) {
    case TRemoteAccess::TVerdict::Granted:
        Admit(socket, check.Kind);
        Answer(socket, 200, {{QStringLiteral("session"), QStringLiteral("open")}},
               {{"Set-Cookie", TRemoteAccess::SessionCookie + '=' + session
                                   + "; HttpOnly; SameSite=Strict; Path=/"}});
        return;
    case TRemoteAccess::TVerdict::Waiting:
        Refuse(socket, 429, QStringLiteral("too many wrong access codes; try again later"),
               {{"Retry-After", QByteArray::number(check.RetryAfterSeconds)}});
        return;
    case TRemoteAccess::TVerdict::Wrong:
        Log(address, QStringLiteral("wrong access code (%1 tries)").arg(check.Tries));
        emit Changed();
        Refuse(socket, 401, QStringLiteral("wrong access code"));
        return;
    case TRemoteAccess::TVerdict::Missing:
    case TRemoteAccess::TVerdict::SessionEnded:
        Refuse(socket, 401, QStringLiteral("the access code is needed"));
        return;
    }
}

void TRemoteHttp::Job(const QHttpServerRequest& request, QTcpSocket* socket, const QString& number)
{
    bool isNumber = false;
    const int job = number.toInt(&isNumber);
    const QJsonObject state = isNumber ? Jobs.State(job) : QJsonObject();
    if (state.isEmpty()) {
        Refuse(socket, 404, QStringLiteral("no such job"));
        return;
    }
    const auto method = request.method();
    if (method == QHttpServerRequest::Method::Get) {
        Answer(socket, 200, state);
    } else if (method == QHttpServerRequest::Method::Delete) {
        const bool stopping =
            Jobs.Stop(job, QStringLiteral("stopped by remote ") + ClientAddress(socket->peerAddress()));
        Answer(socket, 200, {{QStringLiteral("job"), job},
                             {QStringLiteral("state"), stopping ? QStringLiteral("stopping")
                                                                : QStringLiteral("ended")}});
    } else {
        Refuse(socket, 405, QStringLiteral("a job is read or stopped"),
               {{"Allow", "GET, DELETE"}});
    }
}

void TRemoteHttp::Command(const QHttpServerRequest& request, QTcpSocket* socket,
                          const QString& command)
{
    QJsonObject fields;
    if (!request.body().trimmed().isEmpty()) {
        QJsonParseError error;
        const QJsonDocument body = QJsonDocument::fromJson(request.body(), &error);
        if (error.error != QJsonParseError::NoError || !body.isObject()) {
            Refuse(socket, 400, QStringLiteral("not a JSON object"));
            return;
        }
        fields = body.object();
    }
    const QJsonValue named = fields.value(QStringLiteral("command"));
    if (!named.isUndefined() && named != QJsonValue(command)) {
        Refuse(socket, 400, QStringLiteral("the body names another command than the path"));
        return;
    }
    fields.insert(QStringLiteral("command"), command);
    const QString origin = QStringLiteral("remote ") + ClientAddress(socket->peerAddress());
    if (!TRemoteJobs::IsJob(command)) {
        RunCommand(socket, fields);
        return;
    }
    const TRemoteDesk::TStart start = Jobs.Start(fields, origin);
    if (start.refusal != TRemoteDesk::TStart::Refusal::None)
        Answer(socket, RefusalStatus(start.refusal), start.closing);
    else
        Answer(socket, 202, {{QStringLiteral("job"), start.run},
                             {QStringLiteral("command"), command}});
}

void TRemoteHttp::RunCommand(QTcpSocket* socket, const QJsonObject& request)
{
    const QString address = ClientAddress(socket->peerAddress());
    const auto underWay = std::count_if(Owed.cbegin(), Owed.cend(), [&](const TOwed& owed) {
        return owed.Address == address;
    });
    if (underWay >= Limits.RequestsUnderWay) {
        Refuse(socket, 503, QStringLiteral("too many requests under way"));
        return;
    }
    struct TCollected {
        QJsonArray Results;
        QJsonObject Closing;
    };
    auto collected = std::make_shared<TCollected>();
    QPointer<QTcpSocket> answerTo(socket);
    QPointer<TRemoteHttp> self(this);
    const TRemoteDesk::TStart start = Desk.Start(
        request, QStringLiteral("remote ") + address,
        [self, answerTo, collected](const TRemoteRunEvent& event) {
            switch (event.kind) {
            case TRemoteRunEvent::Kind::Result:
                collected->Results.append(event.object);
                break;
            case TRemoteRunEvent::Kind::Closing:
                collected->Closing = event.object;
                break;
            case TRemoteRunEvent::Kind::Warning:
            case TRemoteRunEvent::Kind::Progress:
                break;
            case TRemoteRunEvent::Kind::Finished:
                if (!self || !answerTo)
                    return;
                const int refusedAfter = self->Owed.take(answerTo).RefusedAfter;
                Answer(answerTo, 200, {{QStringLiteral("results"), collected->Results},
                                       {QStringLiteral("closing"), collected->Closing},
                                       {QStringLiteral("status"), event.status}});
                for (int i = 0; i < refusedAfter; ++i)
                    Refuse(answerTo, 503, UnderWayOnTheConnection);
                break;
            }
        });
    if (start.refusal != TRemoteDesk::TStart::Refusal::None) {
        Answer(socket, RefusalStatus(start.refusal), start.closing);
        return;
    }
    Owed.insert(socket, {address, start.run});
}

void TRemoteHttp::Track(QTcpSocket* socket)
{
    if (Tracked.contains(socket))
        return;
    Tracked.insert(socket);
    OnSocketEnd(socket, [self = QPointer<TRemoteHttp>(this), socket] {
        if (!self)
            return;
        self->Tracked.remove(socket);
        const auto owed = self->Owed.constFind(socket);
        if (owed != self->Owed.cend()) {
            // Its client has gone: the run goes on to its end on the line, told to nobody.
            self->Desk.Forget(owed->Run);
            self->Owed.erase(owed);
        }
        if (self->Admitted.remove(socket))
            emit self->Changed();
    });
}
