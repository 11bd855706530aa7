#include <QtTest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QWebSocket>

#include "RecordingDesk.h"
#include "RemoteServer.h"

namespace {

const QString Code = QStringLiteral("k7m2p9qx");

struct THttpAnswer {
    int Status = 0;
    QByteArray Head;
    QByteArray Body;
    QJsonObject Json() const { return QJsonDocument::fromJson(Body).object(); }
    QByteArray Header(const QByteArray& name) const
    {
        for (const QByteArray& line : Head.split('\n')) {
            if (line.toLower().startsWith(name.toLower() + ':'))
                return line.mid(name.size() + 1).trimmed();
        }
        return {};
    }
};

// Reads one answer from socket; Status 0 when none came whole.
THttpAnswer ReadAnswer(QTcpSocket& socket, int timeoutMs = 3000)
{
    QByteArray bytes;
    QElapsedTimer waited;
    waited.start();
    while (!waited.hasExpired(timeoutMs)) {
        bytes += socket.readAll();
        const qsizetype end = bytes.indexOf("\r\n\r\n");
        if (end >= 0) {
            THttpAnswer answer;
            answer.Head = bytes.left(end);
            answer.Status = answer.Head.mid(9, 3).toInt();
            const qsizetype length = answer.Header("Content-Length").toLongLong();
            if (bytes.size() >= end + 4 + length) {
                answer.Body = bytes.mid(end + 4, length);
                return answer;
            }
        }
        if (socket.state() != QAbstractSocket::ConnectedState && !socket.bytesAvailable())
            break;
        QSignalSpy(&socket, &QTcpSocket::readyRead).wait(100);
    }
    return {};
}

} // namespace

class TTestRemoteServer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void PageFiles_data();
    void PageFiles();
    void Refusals_data();
    void Refusals();
    void RefusalsFillNoLog();
    void WrongCodeSlowsTheAddressDown();
    void SessionOpensAndNewSecretEndsIt();
    void CommandAnsweredWhenItsRunEnds();
    void DeskRefusals_data();
    void DeskRefusals();
    void SlowClientIsClosed();
    void IdleConnectionIsClosedUnlessAnAnswerIsOwed();
    void UpgradeNeverMadeIsClosedWhenIdle();
    void TooManyConnections();
    void ClosedWebSocketsFreeTheirConnections();
    void ClientVanishingMidPressIsForgotten();
    void PipelinedRequestIsRefusedAfterTheAnswer();
    void FourRequestsUnderWayPerAddress();
    void StatusChangesReachEveryWebSocket();
    void JobOverHttpWithProgressOverWebSocket();
    void EndedJobsKeptUpToTheBound();
    void WebSocketFloodKeepsFourUnderWay();
    void WebSocketRefusals_data();
    void WebSocketRefusals();
    void WebSocketBadMessages();
    void NewSecretClosesWebSockets();
    void SilentOrFullWebSocketIsClosed_data();
    void SilentOrFullWebSocketIsClosed();

private:
    QByteArray Host() const { return "127.0.0.1:" + QByteArray::number(Server->Port()); }
    // Sends request (without its blank line) and reads the answer on a connection of its own.
    THttpAnswer Ask(const QByteArray& head, const QByteArray& body = {});
    // Asks; while the address waits after a wrong code (429), the clock is moved past the wait
    // and it asks again.
    THttpAnswer AskOnceLetIn(const QByteArray& head, const QByteArray& body = {});
    THttpAnswer AskWithCode(const QByteArray& method, const QByteArray& path,
                            const QByteArray& body = {});
    struct TPageSocket {
        std::unique_ptr<QWebSocket> Socket = std::make_unique<QWebSocket>();
        QList<QJsonObject> Messages; // as they came, from the first on
    };
    std::unique_ptr<TPageSocket> OpenWebSocket(const QByteArray& origin = {},
                                               const QByteArray& code = Code.toUtf8(),
                                               const QByteArray& cookie = {});

    TRemoteLimits Limits;
    // The clock of the wrong codes' slow-down, which the test moves on.
    qint64 Now = 0;
    std::unique_ptr<TRecordingDesk> Desk;
    std::unique_ptr<TRemoteServerFace> Server;
};

void TTestRemoteServer::init()
{
    Limits = {};
    Limits.WholeRequestMs = 400;
    Limits.IdleMs = 600;
    Limits.StatusPollMs = 50;
    Limits.RefusalLogMs = 300;
    Limits.FirstWrongCodeDelayMs = 200;
    Limits.LastWrongCodeDelayMs = 800;
    Limits.Clock = [this] { return Now; };
    Desk = std::make_unique<TRecordingDesk>();
    Server = std::make_unique<TRemoteServerFace>(*Desk, Limits);
    QString why;
    QVERIFY2(Server->Listen({QStringLiteral("127.0.0.1"), 0, Code}, &why), qPrintable(why));
}

void TTestRemoteServer::cleanup()
{
    Server.reset();
    for (const QString& line : std::as_const(Desk->LogLines))
        QVERIFY2(!line.contains(Code), qPrintable(line));
    Desk.reset();
}

THttpAnswer TTestRemoteServer::Ask(const QByteArray& head, const QByteArray& body)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, Server->Port());
    if (!socket.waitForConnected(2000))
        return {};
    QByteArray request = head;
    if (!body.isEmpty())
        request += "\r\nContent-Length: " + QByteArray::number(body.size());
    socket.write(request + "\r\n\r\n" + body);
    return ReadAnswer(socket);
}

THttpAnswer TTestRemoteServer::AskOnceLetIn(const QByteArray& head, const QByteArray& body)
{
    const THttpAnswer answer = Ask(head, body);
    if (answer.Status != 429)
        return answer;
    Now += Limits.LastWrongCodeDelayMs;
    return Ask(head, body);
}

THttpAnswer TTestRemoteServer::AskWithCode(const QByteArray& method, const QByteArray& path,
                                           const QByteArray& body)
{
    return Ask(method + ' ' + path + " HTTP/1.1\r\nHost: " + Host() + "\r\nAuthorization: Bearer "
                   + Code.toUtf8(),
               body);
}

std::unique_ptr<TTestRemoteServer::TPageSocket>
TTestRemoteServer::OpenWebSocket(const QByteArray& origin, const QByteArray& code,
                                 const QByteArray& cookie)
{
    auto page = std::make_unique<TPageSocket>();
    page->Socket = std::make_unique<QWebSocket>(QString::fromLatin1(origin));
    QWebSocket* socket = page->Socket.get();
    connect(socket, &QWebSocket::textMessageReceived, this, [messages = &page->Messages](const QString& text) {
        messages->append(QJsonDocument::fromJson(text.toUtf8()).object());
    });
    QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/ws").arg(Server->Port())));
    if (!code.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + code);
    if (!cookie.isEmpty())
        request.setRawHeader("Cookie", cookie);
    socket->open(request);
    QSignalSpy connected(socket, &QWebSocket::connected);
    QSignalSpy disconnected(socket, &QWebSocket::disconnected);
    QElapsedTimer waited;
    waited.start();
    while (connected.isEmpty() && disconnected.isEmpty() && !waited.hasExpired(3000))
        QSignalSpy(socket, &QWebSocket::stateChanged).wait(100);
    return page;
}

void TTestRemoteServer::PageFiles_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("contentType");
    QTest::newRow("page") << QByteArray("/") << QByteArray("text/html; charset=utf-8");
    QTest::newRow("script") << QByteArray("/remote.js") << QByteArray("text/javascript; charset=utf-8");
    QTest::newRow("style") << QByteArray("/remote.css") << QByteArray("text/css; charset=utf-8");
}

void TTestRemoteServer::PageFiles()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, contentType);
    const THttpAnswer answer = Ask("GET " + path + " HTTP/1.1\r\nHost: " + Host());
    QCOMPARE(answer.Status, 200);
    QCOMPARE(answer.Header("Content-Type"), contentType);
    QVERIFY(answer.Header("Content-Security-Policy").contains("frame-ancestors 'none'"));
    QCOMPARE(answer.Header("X-Content-Type-Options"), QByteArray("nosniff"));
    QCOMPARE(answer.Header("Referrer-Policy"), QByteArray("no-referrer"));
    QCOMPARE(answer.Header("Cache-Control"), QByteArray("no-store"));
    QVERIFY(!answer.Body.isEmpty());
    QCOMPARE(Ask("POST " + path + " HTTP/1.1\r\nHost: " + Host(), "{}").Status, 405);
}

void TTestRemoteServer::Refusals_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    const QByteArray code = "\r\nAuthorization: Bearer " + Code.toUtf8();
    const QByteArray port = ":PORT";
    QTest::newRow("no code") << QByteArray("GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1" + port)
                             << QByteArray() << 401;
    QTest::newRow("wrong code")
        << QByteArray("GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1" + port
                      + "\r\nAuthorization: Bearer wrong")
        << QByteArray() << 401;
    QTest::newRow("the code") << QByteArray("GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1" + port + code)
                              << QByteArray() << 200;
    QTest::newRow("the page's own origin")
        << QByteArray("GET /api/v1/status HTTP/1.1\r\nHost: localhost" + port
                      + "\r\nOrigin: http://localhost" + port + code)
        << QByteArray() << 200;
    QTest::newRow("foreign origin")
        << QByteArray("POST /api/v1/key HTTP/1.1\r\nHost: 127.0.0.1" + port
                      + "\r\nOrigin: http://evil.example" + code)
        << QByteArray(R"({"key":"enter"})") << 403;
    QTest::newRow("origin of another port")
        << QByteArray("GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1" + port
                      + "\r\nOrigin: http://127.0.0.1:1" + code)
        << QByteArray() << 403;
    QTest::newRow("foreign host (rebinding)")
        << QByteArray("GET /api/v1/status HTTP/1.1\r\nHost: evil.example" + port + code)
        << QByteArray() << 403;
    QTest::newRow("foreign host for the page")
        << QByteArray("GET / HTTP/1.1\r\nHost: evil.example" + port) << QByteArray() << 403;
    QTest::newRow("header above 8 KiB")
        << QByteArray("GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1" + port + code
                      + "\r\nX-Filler: " + QByteArray(8200, 'x'))
        << QByteArray() << 413;
    QTest::newRow("body above 4 KiB")
        << QByteArray("POST /api/v1/key HTTP/1.1\r\nHost: 127.0.0.1" + port + code)
        << QByteArray(R"({"key":")" + QByteArray(4200, 'x') + R"("})") << 413;
    QTest::newRow("a body without its length")
        << QByteArray("POST /api/v1/key HTTP/1.1\r\nHost: 127.0.0.1" + port + code
                      + "\r\nTransfer-Encoding: chunked")
        << QByteArray() << 411;
    QTest::newRow("not JSON") << QByteArray("POST /api/v1/key HTTP/1.1\r\nHost: 127.0.0.1" + port + code)
                              << QByteArray("key=enter") << 400;
    QTest::newRow("a JSON array") << QByteArray("POST /api/v1/key HTTP/1.1\r\nHost: 127.0.0.1" + port + code)
                                  << QByteArray("[1]") << 400;
    QTest::newRow("another command in the body")
        << QByteArray("POST /api/v1/key HTTP/1.1\r\nHost: 127.0.0.1" + port + code)
        << QByteArray(R"({"command":"write-all"})") << 400;
    QTest::newRow("no such path") << QByteArray("GET /api/v1/settings HTTP/1.1\r\nHost: 127.0.0.1" + port + code)
                                  << QByteArray() << 404;
    QTest::newRow("a command not offered")
        << QByteArray("POST /api/v1/write-block HTTP/1.1\r\nHost: 127.0.0.1" + port + code)
        << QByteArray("{}") << 404;
    QTest::newRow("a command read") << QByteArray("GET /api/v1/key HTTP/1.1\r\nHost: 127.0.0.1" + port + code)
                                    << QByteArray() << 405;
    QTest::newRow("no such job") << QByteArray("GET /api/v1/jobs/9 HTTP/1.1\r\nHost: 127.0.0.1" + port + code)
                                 << QByteArray() << 404;
}

void TTestRemoteServer::Refusals()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    const THttpAnswer answer = Ask(head.replace(":PORT", ':' + QByteArray::number(Server->Port())), body);
    QCOMPARE(answer.Status, status);
    if (status != 200)
        QVERIFY(answer.Json().contains(QStringLiteral("error")));
    QVERIFY(!answer.Body.contains(Code.toUtf8()));
    QVERIFY(Desk->Started.isEmpty());
}

// Another site's page that floods the server with requests: each is refused, and the day's log
// tells one, then, at the end of each interval, the last of the others with their count: every
// refusal counted, in at most two lines an interval.
void TTestRemoteServer::RefusalsFillNoLog()
{
    const QByteArray head = "GET /api/v1/status HTTP/1.1\r\nHost: " + Host()
        + "\r\nOrigin: http://evil.example\r\nAuthorization: Bearer " + Code.toUtf8();
    QElapsedTimer flooding;
    flooding.start();
    for (int i = 0; i < 50; ++i)
        QCOMPARE(Ask(head).Status, 403);
    const qint64 intervals = flooding.elapsed() / Limits.RefusalLogMs + 1;
    const QRegularExpression refusal(QStringLiteral(
        "^\\[remote\\] 127\\.0\\.0\\.1: refused a request from another site"
        "(?: \\(the last of (\\d+) refusals not logged one by one\\))?$"));
    const auto counted = [&] {
        int refusals = 0;
        for (const QString& line : std::as_const(Desk->LogLines)) {
            const QRegularExpressionMatch match = refusal.match(line);
            if (match.hasMatch())
                refusals += match.hasCaptured(1) ? match.captured(1).toInt() : 1;
        }
        return refusals;
    };
    QTRY_COMPARE_WITH_TIMEOUT(counted(), 50, 3000);
    const qsizetype lines = Desk->LogLines.filter(QStringLiteral("from another site")).size();
    QVERIFY2(lines <= 2 * intervals + 1, qPrintable(QString::number(lines)));
}

void TTestRemoteServer::WrongCodeSlowsTheAddressDown()
{
    const QByteArray head = "GET /api/v1/status HTTP/1.1\r\nHost: " + Host() + "\r\nAuthorization: Bearer ";
    QCOMPARE(Ask(head + "wrong").Status, 401);
    QCOMPARE(Server->WrongSecrets(), 1);
    // Even the right code waits now.
    const THttpAnswer waiting = Ask(head + Code.toUtf8());
    QCOMPARE(waiting.Status, 429);
    QCOMPARE(waiting.Header("Retry-After"), QByteArray("1"));
    QCOMPARE(AskOnceLetIn(head + "wrong again").Status, 401);
    QCOMPARE(Server->WrongSecrets(), 2);
    QCOMPARE(AskOnceLetIn(head + Code.toUtf8()).Status, 200);
    QVERIFY(Desk->LogLines.contains(QStringLiteral("[remote] 127.0.0.1: wrong access code (2 tries)")));
}

void TTestRemoteServer::SessionOpensAndNewSecretEndsIt()
{
    const QByteArray post = "POST /api/v1/session HTTP/1.1\r\nHost: " + Host();
    QCOMPARE(Ask(post, R"({"code":"wrong"})").Status, 401);
    const THttpAnswer opened = AskOnceLetIn(post, R"({"code":"k7m2p9qx"})");
    QCOMPARE(opened.Status, 200);
    QCOMPARE(opened.Json().value(QStringLiteral("session")).toString(), QStringLiteral("open"));
    const QByteArray cookie = opened.Header("Set-Cookie");
    QVERIFY(cookie.startsWith("quorvane-session="));
    QVERIFY(cookie.contains("HttpOnly"));
    QVERIFY(cookie.contains("SameSite=Strict"));
    QVERIFY(!cookie.contains(Code.toUtf8()));
    const QByteArray status = "GET /api/v1/status HTTP/1.1\r\nHost: " + Host() + "\r\nCookie: "
        + cookie.left(cookie.indexOf(';'));
    const THttpAnswer answer = Ask(status);
    QCOMPARE(answer.Status, 200);
    QCOMPARE(answer.Json(), Desk->CurrentStatus);
    QTRY_COMPARE_WITH_TIMEOUT(Server->Clients().size(), 0, 3000); // its connection has closed
    Server->NewSecret(QStringLiteral("n3w5ecrt"));
    QCOMPARE(Ask(status).Status, 401);
}

void TTestRemoteServer::CommandAnsweredWhenItsRunEnds()
{
    const THttpAnswer answer = AskWithCode("POST", "/api/v1/key", R"({"projector":1,"key":"enter"})");
    QCOMPARE(answer.Status, 200);
    QCOMPARE(Desk->Started.size(), 1);
    QCOMPARE(Desk->Started[0].Request,
             QJsonObject({{"command", "key"}, {"projector", 1}, {"key", "enter"}}));
    QCOMPARE(Desk->Started[0].Origin, QStringLiteral("remote 127.0.0.1"));
    const QJsonObject body = answer.Json();
    QCOMPARE(body.value("results").toArray().size(), 1);
    QCOMPARE(body.value("results").toArray()[0].toObject().value("result").toString(), "done");
    QCOMPARE(body.value("closing").toObject().value("result").toString(), "finished");
    QCOMPARE(body.value("status").toInt(), 0);
    // No body: the command alone.
    QCOMPARE(AskWithCode("POST", "/api/v1/values").Status, 200);
    QCOMPARE(Desk->Started[1].Request, QJsonObject({{"command", "values"}}));
}

void TTestRemoteServer::DeskRefusals_data()
{
    QTest::addColumn<TRemoteDesk::TStart::Refusal>("refusal");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("bad request") << TRemoteDesk::TStart::Refusal::BadRequest
                                 << QByteArray("/api/v1/key") << 400;
    QTest::newRow("busy") << TRemoteDesk::TStart::Refusal::Busy << QByteArray("/api/v1/key") << 409;
    QTest::newRow("busy job") << TRemoteDesk::TStart::Refusal::Busy << QByteArray("/api/v1/scan") << 409;
}

void TTestRemoteServer::DeskRefusals()
{
    QFETCH(TRemoteDesk::TStart::Refusal, refusal);
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    Desk->NextRefusal = refusal;
    const THttpAnswer answer = AskWithCode("POST", path, "{}");
    QCOMPARE(answer.Status, status);
    QCOMPARE(answer.Json().value("reason").toString(), QStringLiteral("refused by the desk"));
}

void TTestRemoteServer::SlowClientIsClosed()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, Server->Port());
    QVERIFY(socket.waitForConnected(2000));
    socket.write("GET /api/v1/status HTTP/1.1\r\nHost: " + Host() + "\r\n");
    QSignalSpy disconnected(&socket, &QTcpSocket::disconnected);
    QElapsedTimer waited;
    waited.start();
    QVERIFY(disconnected.wait(3000));
    QVERIFY(waited.elapsed() >= Limits.WholeRequestMs - 50);
    // A connection that sends nothing at all goes the same way.
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, Server->Port());
    QSignalSpy silentGone(&silent, &QTcpSocket::disconnected);
    QVERIFY(silentGone.wait(3000));
    // A first byte late in its time does not give the request more of it.
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, Server->Port());
    QVERIFY(late.waitForConnected(2000));
    waited.restart();
    QTRY_VERIFY_WITH_TIMEOUT(waited.hasExpired(Limits.WholeRequestMs * 3 / 4), 2000);
    late.write("G");
    QSignalSpy lateGone(&late, &QTcpSocket::disconnected);
    QVERIFY(lateGone.wait(3000));
    QVERIFY2(waited.elapsed() < Limits.WholeRequestMs + Limits.WholeRequestMs / 2,
             qPrintable(QString::number(waited.elapsed())));
}

void TTestRemoteServer::IdleConnectionIsClosedUnlessAnAnswerIsOwed()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, Server->Port());
    QVERIFY(socket.waitForConnected(2000));
    const QByteArray body = R"({"projector":1,"key":"up"})";
    const QByteArray press = "POST /api/v1/key HTTP/1.1\r\nHost: " + Host()
        + "\r\nAuthorization: Bearer " + Code.toUtf8()
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    Desk->Hold = true;
    socket.write(press);
    QTRY_COMPARE_WITH_TIMEOUT(Desk->Started.size(), 1, 3000);
    // A press that takes longer than the idle time keeps its connection.
    QElapsedTimer waited;
    waited.start();
    QTRY_VERIFY_WITH_TIMEOUT(waited.hasExpired(2 * Limits.IdleMs), 3 * Limits.IdleMs);
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    Desk->Finish(1);
    QCOMPARE(ReadAnswer(socket).Status, 200);
    // Then, asking nothing more, it is closed.
    QSignalSpy closed(&socket, &QTcpSocket::disconnected);
    waited.restart();
    QVERIFY(closed.wait(3 * Limits.IdleMs));
    QVERIFY(waited.elapsed() >= Limits.IdleMs - 50);
}

// A request that asks for an upgrade the server does not make (no WebSocket key): it is bounded
// by the idle time as any connection, while a WebSocket that was made stays past it.
void TTestRemoteServer::UpgradeNeverMadeIsClosedWhenIdle()
{
    const auto page = OpenWebSocket();
    QCOMPARE(page->Socket->state(), QAbstractSocket::ConnectedState);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, Server->Port());
    QVERIFY(socket.waitForConnected(2000));
    socket.write("GET /api/v1/ws HTTP/1.1\r\nHost: " + Host() + "\r\nAuthorization: Bearer "
                 + Code.toUtf8() + "\r\nUpgrade: websocket\r\n\r\n");
    QSignalSpy closed(&socket, &QTcpSocket::disconnected);
    QVERIFY(closed.wait(3 * Limits.IdleMs));
    QCOMPARE(page->Socket->state(), QAbstractSocket::ConnectedState);
}

void TTestRemoteServer::TooManyConnections()
{
    std::vector<std::unique_ptr<QTcpSocket>> open;
    const auto connectFrom = [&](const QString& address) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->bind(QHostAddress(address));
        socket->connectToHost(QHostAddress::LocalHost, Server->Port());
        socket->waitForConnected(2000);
        open.push_back(std::move(socket));
        return open.back().get();
    };
    for (int i = 0; i < 8; ++i)
        connectFrom(QStringLiteral("127.0.0.1"));
    THttpAnswer ninth = ReadAnswer(*connectFrom(QStringLiteral("127.0.0.1")));
    QCOMPARE(ninth.Status, 503);
    open.pop_back();
    for (int address = 2; address <= 4; ++address) {
        for (int i = 0; i < 8; ++i)
            connectFrom(QStringLiteral("127.0.0.%1").arg(address));
    }
    const THttpAnswer thirtyThird = ReadAnswer(*connectFrom(QStringLiteral("127.0.0.5")));
    QCOMPARE(thirtyThird.Status, 503);
    QCOMPARE(thirtyThird.Json().value("error").toString(), QStringLiteral("too many connections"));
    // Those let in are served.
    open.front()->write("GET / HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n");
    QCOMPARE(ReadAnswer(*open.front()).Status, 200);
    // A flood of connections beyond the bound writes a line or two into the day's log.
    open.pop_back();
    for (int i = 0; i < 50; ++i)
        QCOMPARE(ReadAnswer(*connectFrom(QStringLiteral("127.0.0.5"))).Status, 503);
    QVERIFY2(Desk->LogLines.filter(QStringLiteral("too many connections")).size() <= 4,
             qPrintable(Desk->LogLines.join('\n')));
}

void TTestRemoteServer::ClosedWebSocketsFreeTheirConnections()
{
    for (int round = 0; round < 2; ++round) {
        std::vector<std::unique_ptr<TPageSocket>> pages;
        for (int i = 0; i < Limits.ConnectionsPerAddress; ++i) {
            pages.push_back(OpenWebSocket());
            QCOMPARE(pages.back()->Socket->state(), QAbstractSocket::ConnectedState);
        }
        QTRY_COMPARE_WITH_TIMEOUT(Server->Clients().size(), Limits.ConnectionsPerAddress, 3000);
        pages.clear();
        QTRY_COMPARE_WITH_TIMEOUT(Server->Clients().size(), 0, 3000);
    }
}

void TTestRemoteServer::ClientVanishingMidPressIsForgotten()
{
    Desk->Hold = true;
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, Server->Port());
        QVERIFY(socket.waitForConnected(2000));
        const QByteArray body = R"({"projector":1,"key":"up"})";
        socket.write("POST /api/v1/key HTTP/1.1\r\nHost: " + Host() + "\r\nAuthorization: Bearer "
                     + Code.toUtf8() + "\r\nContent-Length: " + QByteArray::number(body.size())
                     + "\r\n\r\n" + body);
        QTRY_COMPARE_WITH_TIMEOUT(Desk->Started.size(), 1, 3000);
        socket.abort();
    }
    QTRY_COMPARE_WITH_TIMEOUT(Desk->Forgotten, QList<int>{1}, 3000);
    // The run ends on the line with nobody to tell.
    Desk->Finish(1);
    QCOMPARE(AskWithCode("GET", "/api/v1/status").Status, 200);
}

// A connection that sends its next request before the answer of the one before (pipelined): the
// second is refused, and its refusal comes after the first's answer, as HTTP pairs them in order.
void TTestRemoteServer::PipelinedRequestIsRefusedAfterTheAnswer()
{
    Desk->Hold = true;
    const QByteArray body = R"({"projector":1,"key":"up"})";
    const QByteArray press = "POST /api/v1/key HTTP/1.1\r\nHost: " + Host()
        + "\r\nAuthorization: Bearer " + Code.toUtf8()
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, Server->Port());
    QVERIFY(socket.waitForConnected(2000));
    socket.write(press + press);
    QTRY_COMPARE_WITH_TIMEOUT(Desk->Started.size(), 1, 3000);
    // The server has read both before any answer is written.
    QCOMPARE(AskWithCode("GET", "/api/v1/status").Status, 200);
    QCOMPARE(socket.bytesAvailable(), 0);
    Desk->Finish(1);
    QByteArray answers;
    QTRY_VERIFY_WITH_TIMEOUT((answers += socket.readAll()).contains("on this connection"), 3000);
    const qsizetype first = answers.indexOf("HTTP/1.1 200 ");
    const qsizetype second = answers.indexOf("HTTP/1.1 503 ");
    QVERIFY2(first == 0 && second > first, answers.constData());
    QCOMPARE(Desk->Started.size(), 1);
}

void TTestRemoteServer::FourRequestsUnderWayPerAddress()
{
    Desk->Hold = true;
    const QByteArray body = R"({"projector":1,"key":"up"})";
    const QByteArray press = "POST /api/v1/key HTTP/1.1\r\nHost: " + Host()
        + "\r\nAuthorization: Bearer " + Code.toUtf8()
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    std::vector<std::unique_ptr<QTcpSocket>> pressing;
    for (int i = 0; i < Limits.RequestsUnderWay; ++i) {
        pressing.push_back(std::make_unique<QTcpSocket>());
        pressing.back()->connectToHost(QHostAddress::LocalHost, Server->Port());
        QVERIFY(pressing.back()->waitForConnected(2000));
        pressing.back()->write(press);
    }
    QTRY_COMPARE_WITH_TIMEOUT(Desk->Started.size(), Limits.RequestsUnderWay, 3000);
    QCOMPARE(AskWithCode("POST", "/api/v1/key", body).Status, 503);
    QCOMPARE(Desk->Started.size(), Limits.RequestsUnderWay);
    // Another address is served.
    QTcpSocket other;
    other.bind(QHostAddress(QStringLiteral("127.0.0.2")));
    other.connectToHost(QHostAddress::LocalHost, Server->Port());
    QVERIFY(other.waitForConnected(2000));
    other.write(press);
    QTRY_COMPARE_WITH_TIMEOUT(Desk->Started.size(), Limits.RequestsUnderWay + 1, 3000);
    // The first run ended: its connection, whichever the server took first, has its answer.
    Desk->Finish(1);
    QTcpSocket* answered = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (answered = [&pressing]() -> QTcpSocket* {
             for (const auto& socket : pressing)
                 if (socket->bytesAvailable() > 0 || socket->waitForReadyRead(10))
                     return socket.get();
             return nullptr;
         }()) != nullptr,
        3000);
    QCOMPARE(ReadAnswer(*answered).Status, 200);
    // One ended, the address may ask again.
    answered->write(press);
    QTRY_COMPARE_WITH_TIMEOUT(Desk->Started.size(), Limits.RequestsUnderWay + 2, 3000);
}

void TTestRemoteServer::StatusChangesReachEveryWebSocket()
{
    const auto first = OpenWebSocket();
    const auto second = OpenWebSocket();
    QTRY_COMPARE_WITH_TIMEOUT(second->Messages.size(), 1, 3000);
    Desk->CurrentStatus.insert(QStringLiteral("running"), QStringLiteral("fast setup 3.1 (quorvanectl 99)"));
    const QJsonObject told{{"event", "status"}, {"status", Desk->CurrentStatus}};
    for (const auto* page : {first.get(), second.get()}) {
        QTRY_COMPARE_WITH_TIMEOUT(page->Messages.size(), 2, 3000);
        QCOMPARE(page->Messages[1], told);
    }
}

void TTestRemoteServer::JobOverHttpWithProgressOverWebSocket()
{
    const auto page = OpenWebSocket();
    QCOMPARE(page->Socket->state(), QAbstractSocket::ConnectedState);
    const QList<QJsonObject>& messages = page->Messages;
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 3000);
    QCOMPARE(messages[0].value("event").toString(), QStringLiteral("hello"));
    QCOMPARE(messages[0].value("status").toObject(), Desk->CurrentStatus);

    Desk->Hold = true;
    const THttpAnswer started = AskWithCode("POST", "/api/v1/fast-setup", R"({"set":"3.1"})");
    QCOMPARE(started.Status, 202);
    const int job = started.Json().value("job").toInt();
    QCOMPARE(started.Json(), QJsonObject({{"job", job}, {"command", "fast-setup"}}));
    QCOMPARE(AskWithCode("GET", "/api/v1/jobs/" + QByteArray::number(job)).Json().value("state").toString(),
             QStringLiteral("running"));
    QCOMPARE(AskWithCode("DELETE", "/api/v1/jobs/" + QByteArray::number(job)).Json().value("state").toString(),
             QStringLiteral("stopping"));
    QCOMPARE(Desk->Stopped, QList<int>{1});

    Desk->Finish(1, 1);
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 4, 3000);
    QCOMPARE(messages[1], QJsonObject({{"job", job}, {"event", "progress"}, {"text", "block 1 of 1"}}));
    QCOMPARE(messages[2].value("event").toString(), QStringLiteral("result"));
    QCOMPARE(messages[3].value("event").toString(), QStringLiteral("finished"));
    QCOMPARE(messages[3].value("status").toInt(), 1);
    const QJsonObject ended = AskWithCode("GET", "/api/v1/jobs/" + QByteArray::number(job)).Json();
    QCOMPARE(ended.value("state").toString(), QStringLiteral("ended"));
    QCOMPARE(ended.value("progress").toString(), QStringLiteral("block 1 of 1"));
    QCOMPARE(ended.value("results").toArray().size(), 1);
    QCOMPARE(ended.value("closing").toObject().value("succeeded").toBool(), false);
    QCOMPARE(ended.value("status").toInt(), 1);
    // Stopping it again stops nothing.
    QCOMPARE(AskWithCode("DELETE", "/api/v1/jobs/" + QByteArray::number(job)).Json().value("state").toString(),
             QStringLiteral("ended"));
    QCOMPARE(Desk->Stopped, QList<int>{1});
}

void TTestRemoteServer::EndedJobsKeptUpToTheBound()
{
    for (int job = 1; job <= Limits.KeptJobs + 1; ++job) {
        QCOMPARE(AskWithCode("POST", "/api/v1/scan").Json().value("job").toInt(), job);
        QTRY_COMPARE_WITH_TIMEOUT(
            AskWithCode("GET", "/api/v1/jobs/" + QByteArray::number(job)).Json().value("state").toString(),
            QStringLiteral("ended"), 3000);
    }
    QCOMPARE(AskWithCode("GET", "/api/v1/jobs/1").Status, 404);
    QCOMPARE(AskWithCode("GET", "/api/v1/jobs/2").Status, 200);
}

void TTestRemoteServer::WebSocketFloodKeepsFourUnderWay()
{
    Desk->Hold = true;
    const auto page = OpenWebSocket();
    QWebSocket* webSocket = page->Socket.get();
    QCOMPARE(webSocket->state(), QAbstractSocket::ConnectedState);
    QMap<int, QString> events;
    connect(webSocket, &QWebSocket::textMessageReceived, this, [&](const QString& text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        if (message.contains("id"))
            events.insert(message.value("id").toInt(), message.value("event").toString());
    });
    for (int id = 1; id <= 100; ++id)
        webSocket->sendTextMessage(QStringLiteral(R"({"id":%1,"command":"key","projector":1,"key":"up"})").arg(id));
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 96, 5000);
    QCOMPARE(Desk->Started.size(), 4);
    for (int id = 5; id <= 100; ++id)
        QCOMPARE(events.value(id), QStringLiteral("refused"));
    // As presses end, new ones are taken again.
    Desk->Finish(1);
    QTRY_COMPARE_WITH_TIMEOUT(events.value(1), QStringLiteral("finished"), 3000);
    webSocket->sendTextMessage(QStringLiteral(R"({"id":101,"command":"key","projector":1,"key":"up"})"));
    QTRY_COMPARE_WITH_TIMEOUT(Desk->Started.size(), 5, 3000);
    // Its socket gone, the presses under way are forgotten; they finish on the line.
    webSocket->abort();
    QTRY_COMPARE_WITH_TIMEOUT(Desk->Forgotten.size(), 4, 3000);
    for (int run = 2; run <= 5; ++run)
        Desk->Finish(run);
}

void TTestRemoteServer::WebSocketRefusals_data()
{
    QTest::addColumn<QByteArray>("origin");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QString>("session"); // "open", "ended" or none
    QTest::addColumn<bool>("opens");
    const QByteArray own = "http://127.0.0.1:PORT";
    QTest::newRow("the page's own origin") << own << Code.toUtf8() << QString() << true;
    QTest::newRow("the page's session") << own << QByteArray() << "open" << true;
    QTest::newRow("an ended session") << own << QByteArray() << "ended" << false;
    QTest::newRow("foreign origin") << QByteArray("http://evil.example") << Code.toUtf8() << QString() << false;
    QTest::newRow("foreign origin with a session")
        << QByteArray("http://evil.example") << QByteArray() << "open" << false;
    QTest::newRow("no code") << QByteArray() << QByteArray() << QString() << false;
    QTest::newRow("wrong code") << QByteArray() << QByteArray("wrong") << QString() << false;
}

void TTestRemoteServer::WebSocketRefusals()
{
    QFETCH(QByteArray, origin);
    QFETCH(QByteArray, code);
    QFETCH(QString, session);
    QFETCH(bool, opens);
    QByteArray cookie;
    if (!session.isEmpty()) {
        const THttpAnswer opened =
            Ask("POST /api/v1/session HTTP/1.1\r\nHost: " + Host(), R"({"code":"k7m2p9qx"})");
        cookie = opened.Header("Set-Cookie");
        cookie.truncate(cookie.indexOf(';'));
        if (session == QLatin1String("ended"))
            Ask("DELETE /api/v1/session HTTP/1.1\r\nHost: " + Host() + "\r\nCookie: " + cookie);
    }
    const auto page = OpenWebSocket(origin.replace("PORT", QByteArray::number(Server->Port())), code, cookie);
    QCOMPARE(page->Socket->state() == QAbstractSocket::ConnectedState, opens);
    if (opens) {
        QTRY_COMPARE_WITH_TIMEOUT(Server->Clients().size(), 1, 3000);
        QCOMPARE(Server->Clients()[0].kind, session.isEmpty() ? QStringLiteral("script") : QStringLiteral("page"));
        QVERIFY(Desk->LogLines.contains(QStringLiteral("[remote] 127.0.0.1: page connected")));
    }
}

void TTestRemoteServer::WebSocketBadMessages()
{
    const auto page = OpenWebSocket();
    QWebSocket* webSocket = page->Socket.get();
    const QList<QJsonObject>& messages = page->Messages;
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 3000);
    for (const char* message : {R"({"command":"key","key":"up"})", R"({"id":1.5,"command":"scan"})",
                                R"({"id":"7","command":"scan"})", "not json"})
        webSocket->sendTextMessage(QString::fromLatin1(message));
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 5, 3000);
    for (int i = 1; i < 5; ++i) {
        QCOMPARE(messages[i].value("event").toString(), QStringLiteral("refused"));
        QVERIFY(!messages[i].contains("id"));
    }
    QVERIFY(Desk->Started.isEmpty());
    QSignalSpy closed(webSocket, &QWebSocket::disconnected);
    webSocket->sendTextMessage(QString(5000, QLatin1Char('x')));
    QVERIFY(closed.wait(3000));
    QCOMPARE(webSocket->closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
}

void TTestRemoteServer::NewSecretClosesWebSockets()
{
    const auto page = OpenWebSocket();
    QWebSocket* webSocket = page->Socket.get();
    QCOMPARE(webSocket->state(), QAbstractSocket::ConnectedState);
    QTRY_COMPARE_WITH_TIMEOUT(Server->Clients().size(), 1, 3000);
    QCOMPARE(Server->Clients()[0].kind, QStringLiteral("script"));
    QSignalSpy closed(webSocket, &QWebSocket::disconnected);
    Server->NewSecret(QStringLiteral("n3w5ecrt"));
    QVERIFY(closed.wait(3000));
    QTRY_COMPARE_WITH_TIMEOUT(Server->Clients().size(), 0, 3000);
    QCOMPARE(OpenWebSocket({}, "n3w5ecrt")->Socket->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(OpenWebSocket()->Socket->state() == QAbstractSocket::ConnectedState, false);
}

void TTestRemoteServer::SilentOrFullWebSocketIsClosed_data()
{
    QTest::addColumn<int>("pongMs");
    QTest::addColumn<int>("unsentBytes");
    QTest::addColumn<QString>("logged");
    QTest::newRow("answers no ping") << 300 << 256 * 1024
                                     << QStringLiteral("[remote] 127.0.0.1: page gone, no answer to pings");
    QTest::newRow("takes no data") << 60 * 1000 << 8
                                   << QStringLiteral("[remote] 127.0.0.1: page closed, it takes no data");
}

void TTestRemoteServer::SilentOrFullWebSocketIsClosed()
{
    QFETCH(int, pongMs);
    QFETCH(int, unsentBytes);
    QFETCH(QString, logged);
    Server.reset();
    Limits.PingMs = 100;
    Limits.PongMs = pongMs;
    Limits.UnsentBytes = unsentBytes;
    Server = std::make_unique<TRemoteServerFace>(*Desk, Limits);
    QString why;
    QVERIFY(Server->Listen({QStringLiteral("127.0.0.1"), 0, Code}, &why));
    // A client that makes the handshake and then reads nothing, answering no ping.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, Server->Port());
    QVERIFY(socket.waitForConnected(2000));
    socket.write("GET /api/v1/ws HTTP/1.1\r\nHost: " + Host() + "\r\nAuthorization: Bearer "
                 + Code.toUtf8()
                 + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13"
                   "\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
    QSignalSpy closed(&socket, &QTcpSocket::disconnected);
    QVERIFY(closed.wait(3000));
    QVERIFY2(Desk->LogLines.contains(logged), qPrintable(Desk->LogLines.join('\n')));
}

QTEST_GUILESS_MAIN(TTestRemoteServer)
#include "test_remoteserver.moc"
