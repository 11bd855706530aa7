// The network faces of `quorvanectl serve` on the simulator's line, as a show-control script,
// the remote page's WebSocket and a PJLink controller reach them over loopback: a key press, a
// colour step with its read-back and a fast setup as a job with its progress; one block program
// at a time whichever face asked; the access code and the PJLink password, right and wrong; and
// the faces ending with the serve.

#include "OwnerLine.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

namespace
{

const QByteArray AccessCode = "k7m3q9t2";
const QByteArray PjlinkPassword = "dome4352";

// A port of loopback that is free now.
quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// A file of the user's only, holding a secret.
bool WriteSecret(const QString& path, const QByteArray& secret)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
           file.write(secret + '\n') == secret.size() + 1;
}

struct HttpAnswer {
    int status = 0;
    QJsonObject body;
};

} // namespace

class TestE2eRemote : public QObject, public OwnerLine
{
    Q_OBJECT

    TRunningCtl serve;
    quint16 httpPort = 0;
    quint16 pjlinkBase = 0;
    QNetworkAccessManager network;

    QUrl Api(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/%2").arg(httpPort).arg(path));
    }

    HttpAnswer Call(const QByteArray& method, const QString& path, const QJsonObject& body = {},
                    const QByteArray& code = AccessCode)
    {
        QNetworkRequest request(Api(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (!code.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + code);
        QNetworkReply* reply = network.sendCustomRequest(
            request, method, body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson());
        QSignalSpy finished(reply, &QNetworkReply::finished);
        finished.wait(RunTimeoutMs);
        HttpAnswer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                          QJsonDocument::fromJson(reply->readAll()).object()};
        reply->deleteLater();
        return answer;
    }

    // The WebSocket of the page, open, with its hello read.
    void OpenSocket(QWebSocket& socket, QList<QJsonObject>& messages)
    {
        connect(&socket, &QWebSocket::textMessageReceived, this, [&messages](const QString& text) {
            messages.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/ws").arg(httpPort)));
        request.setRawHeader("Authorization", "Bearer " + AccessCode);
        socket.open(request);
        QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 5000);
        QCOMPARE(messages.first().value("event").toString(), "hello");
    }

    // A PJLink controller's connection to projector n, authenticated with password; the
    // greeting's random number comes back in random.
    struct Pjlink {
        QTcpSocket socket;
        QByteArray digest;

        QByteArray received;

        // A line up to its CR, which ends every PJLink line.
        QByteArray ReadLine(int timeoutMs = 15000)
        {
            QDeadlineTimer deadline(timeoutMs);
            while (!received.contains('\r') && !deadline.hasExpired()) {
                socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
                received += socket.readAll();
            }
            const qsizetype end = received.indexOf('\r');
            if (end < 0)
                return QByteArray();
            const QByteArray line = received.left(end);
            received.remove(0, end + 1);
            return line;
        }
        // Sends a command line; the first one carries the digest.
        QByteArray Ask(const QByteArray& command)
        {
            socket.write(std::exchange(digest, QByteArray()) + command + '\r');
            return ReadLine();
        }
    };
    bool OpenPjlink(Pjlink& pjlink, int projector, const QByteArray& password)
    {
        pjlink.socket.connectToHost(QHostAddress::LocalHost, quint16(pjlinkBase + projector - 1));
        if (!pjlink.socket.waitForConnected(5000))
            return false;
        const QByteArray greeting = pjlink.ReadLine(5000);
        if (!greeting.startsWith("PJLINK 1 "))
            return false;
        const QByteArray random = greeting.mid(9);
        pjlink.digest = QCryptographicHash::hash(random + password, QCryptographicHash::Md5).toHex();
        return true;
    }

private slots:
    void initTestCase()
    {
        StartLine();
        WriteSettings(1, 1, 3, setDir.path());
        QVERIFY(WriteSecret(work.filePath("code"), AccessCode));
        QVERIFY(WriteSecret(work.filePath("pjlink"), PjlinkPassword));
        httpPort = FreePort();
        pjlinkBase = FreePort();
        QString failure;
        QVERIFY2(StartServe(serve,
                            {"--listen", QStringLiteral("127.0.0.1:%1").arg(httpPort),
                             "--code-file", work.filePath("code"), "--pjlink",
                             QString::number(pjlinkBase), "--pjlink-password-file",
                             work.filePath("pjlink")},
                            failure),
                 qPrintable(failure));
        Frames();
        simLog.clear();
    }

    void cleanupTestCase()
    {
        const CtlRun end = EndServe(serve);
        QCOMPARE(end.status, 0);
        QVERIFY2(!end.out.contains(AccessCode) && !end.err.contains(AccessCode), qPrintable(end.out));
        // The log holds what the clients did, and never a secret.
        QVERIFY2(DiskLog().contains("[remote 127.0.0.1] projector 1: key enter: done"),
                 DiskLog().constData());
        QVERIFY(!DiskLog().contains(AccessCode));
        QVERIFY(!DiskLog().contains(PjlinkPassword));
        QVERIFY(sim.Stop());
    }

    void aScriptPressesAKey()
    {
        const HttpAnswer answer = Call("POST", "key", {{"projector", 1}, {"key", "enter"}});
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body.value("status").toInt(-1), 0);
        const QJsonArray results = answer.body.value("results").toArray();
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0].toObject().value("result").toString(), "done");
        QCOMPARE(answer.body.value("closing").toObject().value("succeeded").toBool(), true);
        CheckFrames({"1:07:00 00 00 00"});
    }

    // Every command of the network on the line, as a script posts it: each projector's result
    // done, with the fields of its command.
    void eachCommandOnTheLine_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("results");
        QTest::addColumn<QString>("field"); // a field that each result carries
        QTest::newRow("beam off for all") << "beam" << QByteArray(R"({"state":"off"})") << 3 << "state";
        QTest::newRow("beam on for all") << "beam" << QByteArray(R"({"state":"on"})") << 3 << "state";
        QTest::newRow("text on") << "text" << QByteArray(R"({"projector":2,"state":"on"})") << 1
                                 << "state";
        QTest::newRow("the sources of all") << "source" << QByteArray("{}") << 3 << "source";
        QTest::newRow("source 93 selected")
            << "source" << QByteArray(R"({"projector":3,"source":93})") << 1 << "source";
        QTest::newRow("source 3 selected again")
            << "source" << QByteArray(R"({"projector":3,"source":3})") << 1 << "source";
        QTest::newRow("a colour value stepped and read back")
            << "step" << QByteArray(R"({"projector":1,"value":"green-gain","direction":"down"})")
            << 1 << "percent";
        QTest::newRow("brightness stepped")
            << "step" << QByteArray(R"({"projector":1,"value":"brightness","direction":"up"})")
            << 1 << "direction";
        QTest::newRow("the colour values") << "values" << QByteArray(R"({"projector":2})") << 1
                                           << "values";
    }
    void eachCommandOnTheLine()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, body);
        QFETCH(int, results);
        QFETCH(QString, field);
        const HttpAnswer answer = Call("POST", command, QJsonDocument::fromJson(body).object());
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body.value("status").toInt(-1), 0);
        const QJsonArray told = answer.body.value("results").toArray();
        QCOMPARE(told.size(), results);
        for (const QJsonValue& result : told) {
            QCOMPARE(result.toObject().value("command").toString(), command);
            QCOMPARE(result.toObject().value("result").toString(), "done");
            QVERIFY2(result.toObject().contains(field),
                     QJsonDocument(result.toObject()).toJson().constData());
        }
        if (command == u"values")
            QCOMPARE(told.first().toObject().value("values").toObject().size(), 6);
        QVERIFY(!Frames().isEmpty());
        simLog.clear();
    }

    // A fast setup as a job: its progress and results over the WebSocket, a key press beside it,
    // and a quorvanectl's own fast setup refused meanwhile, whose line it would share.
    void aFastSetupIsAJob()
    {
        QWebSocket socket;
        QList<QJsonObject> messages;
        OpenSocket(socket, messages);
        if (QTest::currentTestFailed())
            return;
        // The owner's settings as they stand when the request comes: projectors 1 and 2.
        WriteSettings(1, 1, 2, setDir.path());
        const HttpAnswer started = Call("POST", "fast-setup", {{"set", "3.1"}});
        QCOMPARE(started.status, 202);
        const int job = started.body.value("job").toInt();
        QVERIFY(job > 0);
        const CtlRun other = Ctl({"--last", "1", "fast-setup", "3.1"});
        QCOMPARE(other.status, 4);
        QVERIFY2(other.err.contains("for remote 127.0.0.1"), qPrintable(other.err));
        const HttpAnswer key = Call("POST", "key", {{"projector", 2}, {"key", "up"}});
        QCOMPARE(key.body.value("status").toInt(-1), 0);
        const auto finished = [&messages, job] {
            for (const QJsonObject& message : messages)
                if (message.value("job").toInt() == job && message.value("event") == "finished")
                    return message;
            return QJsonObject();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!finished().isEmpty(), BlockProgramTimeoutMs);
        QCOMPARE(finished().value("status").toInt(-1), 0);
        QVERIFY(std::any_of(messages.begin(), messages.end(), [job](const QJsonObject& m) {
            return m.value("job").toInt() == job && m.value("event") == "progress";
        }));
        const HttpAnswer told = Call("GET", QStringLiteral("jobs/%1").arg(job));
        QCOMPARE(told.body.value("state").toString(), "ended");
        QCOMPARE(told.body.value("status").toInt(-1), 0);
        WriteSettings(1, 1, 3, setDir.path());
        Frames();
        simLog.clear();
    }

    // serve's own range (--first, --last, for its run only) is the range of its faces: "all" goes
    // to its projectors, not to those of the settings.
    void serveOwnRangeReachesItsFaces()
    {
        SimulatorProcess other;
        QString failure;
        QVERIFY2(StartSimulator(other, {}, failure), qPrintable(failure));
        quint16 port = FreePort();
        TRunningCtl ranged;
        QVERIFY2(StartServe(ranged,
                            {"--port", other.Device, "--first", "2", "--last", "3", "--listen",
                             QStringLiteral("127.0.0.1:%1").arg(port), "--code-file",
                             work.filePath("code")},
                            failure),
                 qPrintable(failure));
        std::swap(httpPort, port); // the calls go to this serve
        const HttpAnswer status = Call("GET", "status");
        const HttpAnswer key = Call("POST", "key", {{"key", "up"}});
        std::swap(httpPort, port);
        QCOMPARE(status.body.value("range").toObject().value("first").toInt(), 2);
        QCOMPARE(status.body.value("range").toObject().value("last").toInt(), 3);
        QCOMPARE(key.body.value("results").toArray().size(), 2);
        QCOMPARE(key.body.value("status").toInt(-1), 0);
        QCOMPARE(EndServe(ranged).status, 0);
        QVERIFY(other.Stop());
    }

    // Last of the HTTP cases: a wrong code slows down the address it came from.
    void theStatusAndRefusals_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<int>("status");
        QTest::newRow("status") << QByteArray("GET") << "status" << AccessCode << 200;
        QTest::newRow("no code") << QByteArray("GET") << "status" << QByteArray() << 401;
        QTest::newRow("a wrong code") << QByteArray("POST") << "key" << QByteArray("wrongwrong") << 401;
        QTest::newRow("a path on disk") << QByteArray("POST") << "read-all" << AccessCode << 404;
    }
    void theStatusAndRefusals()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, code);
        QFETCH(int, status);
        const HttpAnswer answer = Call(method, path, {{"projector", 1}, {"key", "enter"}}, code);
        QCOMPARE(answer.status, status);
        if (status == 200) {
            QCOMPARE(answer.body.value("range").toObject().value("last").toInt(), 3);
            QCOMPARE(answer.body.value("owner").toObject().value("program").toString(),
                     "quorvanectl serve");
        }
        QVERIFY(Frames().isEmpty());
    }

    void aPjlinkControllerMutesAndReadsTheSource()
    {
        Pjlink pjlink;
        QVERIFY(OpenPjlink(pjlink, 2, PjlinkPassword));
        QCOMPARE(pjlink.Ask("%1AVMT 31"), QByteArray("%1AVMT=OK"));
        CheckFrames({"2:51:01 00 00 01"});
        QCOMPARE(pjlink.Ask("%1AVMT ?"), QByteArray("%1AVMT=31"));
        QCOMPARE(pjlink.Ask("%1AVMT 30"), QByteArray("%1AVMT=OK"));
        QCOMPARE(pjlink.Ask("%1AVMT ?"), QByteArray("%1AVMT=30"));
        QVERIFY(pjlink.Ask("%1INPT ?").startsWith("%1INPT="));
        Frames();
        simLog.clear();
    }

    void aWrongPjlinkPassword()
    {
        Pjlink pjlink;
        QVERIFY(OpenPjlink(pjlink, 1, "notthisone"));
        QCOMPARE(pjlink.Ask("%1AVMT 31"), QByteArray("PJLINK ERRA"));
        QVERIFY(Frames().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestE2eRemote)
#include "test_e2e_remote.moc"
