// The owner of a line and the programs that reach it: a cron job's quorvanectl, whose environment
// has no runtime directory and another temporary directory, is served by `quorvanectl serve` and
// never opens the line itself; two lines are used by two programs at once; and the owner's socket
// misused as an attacker would (silence, garbage, messages too long or too big, more connections
// and more requests than it serves at once) costs that connection only.

#include "LineService.h"
#include "OwnerLine.h"

#include <memory>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>
#include <vector>

namespace
{

// A connection to the owner's socket of a test's own, and what the owner sent on it.
struct TOwnerConnection {
    QLocalSocket Socket;
    QByteArray Received;

    explicit TOwnerConnection(const QString& socketName)
    {
        QObject::connect(&Socket, &QLocalSocket::readyRead,
                         [this] { Received += Socket.readAll(); });
        Socket.connectToServer(socketName);
    }
    bool Closed() const { return Socket.state() == QLocalSocket::UnconnectedState; }
};

} // namespace

class TestE2eOwnerClients : public QObject, public OwnerLine
{
    Q_OBJECT

    TRunningCtl serve;

    // A request served by the owner: done, as quorvanectl tells it, and the only frame on the
    // line since the last check.
    void CheckServed()
    {
        const CtlRun run = Ctl({"key", "1", "enter"});
        QVERIFY2(run.status == 0, qPrintable(run.err + run.out));
        QCOMPARE(run.out, "projector 1: key enter: done\n");
        CheckFrames({"1:07:00 00 00 00"});
        QVERIFY2(serve.Process.state() == QProcess::Running, qPrintable(serve.Out));
    }

private slots:
    void initTestCase()
    {
        StartLine();
        WriteSettings(1, 1, 3);
    }

    void cleanupTestCase() { QVERIFY(sim.Stop()); }

    void cleanup()
    {
        if (serve.Process.state() != QProcess::NotRunning) {
            const CtlRun ended = EndServe(serve);
            QVERIFY2(ended.status == 0, qPrintable(ended.err));
        }
        serve.Out.clear();
    }

    // Nobody holds the line: status says so.
    void statusWithoutOwner()
    {
        const CtlRun run = Ctl({"--port", sim.Device, "status"});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(run.out, "no program holds a line\n");
    }

    // A cron job: no XDG_RUNTIME_DIR nor any other XDG directory, its own TMPDIR and HOME, the
    // settings in that home. The owner runs its request, marked with its process in the owner's
    // day's log; the job's own home gets no log of a line it would have opened.
    void aCronJobIsServedByTheOwner()
    {
        QString failure;
        QVERIFY2(StartServe(serve, {}, failure), qPrintable(failure));
        QTemporaryDir cronHome;
        QTemporaryDir cronTmp;
        QVERIFY(QDir().mkpath(cronHome.filePath(".config/Sandvale")));
        QVERIFY(QFile::copy(SettingsFile(), cronHome.filePath(".config/Sandvale/Quorvane.conf")));
        QProcessEnvironment cron = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            cron.remove(name);
        cron.insert("HOME", cronHome.path());
        cron.insert("TMPDIR", cronTmp.path());
        Frames();
        simLog.clear();

        QProcess job;
        job.setProcessEnvironment(cron);
        job.start(QStringLiteral(QUORVANECTL_PROGRAM), {"beam", "off", "1"});
        QVERIFY(job.waitForStarted());
        const qint64 jobId = job.processId();
        const CtlRun run = FinishCtl(job);
        QVERIFY2(run.status == 0, qPrintable(run.err + run.out));
        QCOMPARE(run.out, "projector 1: beam off: done\n");
        QCOMPARE(run.err, QString());
        CheckFrames({"1:51:01 00 00 01"});
        const QString marked = QStringLiteral("[quorvanectl %1] beam off 1\n").arg(jobId);
        const QString done =
            QStringLiteral("[quorvanectl %1] projector 1: beam off: done\n").arg(jobId);
        QTRY_VERIFY2_WITH_TIMEOUT(DiskLog().contains(marked.toUtf8()) &&
                                      DiskLog().contains(done.toUtf8()),
                                  DiskLog().right(2000).constData(), 5000);
        QCOMPARE(DailyLogs(cronHome.filePath(".local/share")), QByteArray());
        QCOMPARE(QDir(cronTmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
    }

    // The owner runs a request with the settings of the program that asked: its range, its block
    // sets and the file its refusals name, not the owner's.
    void theClientsSettingsAreItsOwn()
    {
        QString failure;
        QVERIFY2(StartServe(serve, {}, failure), qPrintable(failure));
        QTemporaryDir clientConfig;
        const QString clientFile = clientConfig.filePath("Sandvale/Quorvane.conf");
        QVERIFY(QDir().mkpath(clientConfig.filePath("Sandvale")));
        QVERIFY(QFile::copy(SettingsFile(), clientFile));
        {
            QSettings settings(clientFile, QSettings::IniFormat);
            settings.setValue("LastProjector", 1);
            settings.setValue("BlockDirVersion3", QString());
        }
        QProcessEnvironment environment = ProgramEnvironment();
        environment.insert("XDG_CONFIG_HOME", clientConfig.path());
        const auto run = [this, &environment](const QStringList& arguments) {
            QProcess client;
            client.setProcessEnvironment(environment);
            client.start(QStringLiteral(QUORVANECTL_PROGRAM), arguments);
            return FinishCtl(client);
        };
        Frames();
        simLog.clear();
        const CtlRun keys = run({"key", "all", "enter"});
        QVERIFY2(keys.status == 0, qPrintable(keys.err + keys.out));
        QCOMPARE(keys.out, "projector 1: key enter: done\n");
        CheckFrames({"1:07:00 00 00 00"});

        const CtlRun setup = run({"fast-setup", "3.1"});
        QCOMPARE(setup.status, 1);
        QVERIFY2(setup.err.contains("BlockDirVersion3 is empty in " +
                                    QDir::toNativeSeparators(clientFile)),
                 qPrintable(setup.err));
    }

    // A slow read-all on one line and source all on another line at the same time: both done,
    // the second while the first still runs.
    void twoLinesSideBySide()
    {
        SimulatorProcess slow;
        QString failure;
        QVERIFY2(StartSimulator(slow, {"--delay", "100"}, failure), qPrintable(failure));
        TRunningCtl readAll;
        StartCtl(readAll.Process,
                 {"--port", slow.Device, "--last", "1", "read-all", work.filePath("two-lines")});
        QVERIFY2(readAll.WaitForOutput("Processing Projector 1\n", RunTimeoutMs),
                 qPrintable(readAll.Out));

        const CtlRun source = Ctl({"--port", sim.Device, "source", "all"});
        QVERIFY2(source.status == 0, qPrintable(source.err + source.out));
        QCOMPARE(source.out.count(": source "), 3);
        CheckFrames({"1:4A:00 00 00 00", "2:4A:00 00 00 00", "3:4A:00 00 00 00"});
        QCOMPARE(readAll.Process.state(), QProcess::Running);

        const CtlRun read = FinishCtl(readAll.Process, BlockProgramTimeoutMs);
        QVERIFY2(read.status == 0, qPrintable(read.err + readAll.Out + read.out));
        QVERIFY(QFile::exists(Sim::BlockFile::Path(work.filePath("two-lines"), 1, 93)));
        QVERIFY(slow.Stop());
    }

    // What reaches the owner's socket that is no request of quorvanectl ends that connection
    // (the one that says nothing once the owner's wait for its first message is over); the owner
    // then serves the next request.
    void aMisusedConnectionEndsAlone_data()
    {
        QTest::addColumn<QByteArray>("sent");
        // What the owner answers before it closes the connection; empty for nothing.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("closedAfterMs"); // at the earliest
        QTest::newRow("silence") << QByteArray() << QByteArray() << TLineService::HelloWaitMs;
        QTest::newRow("garbage") << QByteArray("GET / HTTP/1.0\r\n\r\n") << QByteArray() << 0;
        QTest::newRow("a line of more than 64 KiB")
            << QByteArray(65 * 1024, '{') << QByteArray() << 0;
        QJsonArray arguments;
        for (int i = 0; i < 10000; ++i)
            arguments.append("key");
        QTest::newRow("a hello with 10 000 arguments")
            << QJsonDocument(QJsonObject{{"hello", "request"},
                                         {"program", "quorvanectl"},
                                         {"pid", 1},
                                         {"arguments", arguments},
                                         {"directory", "/"}})
                       .toJson(QJsonDocument::Compact) +
                   '\n'
            << QByteArray("the request is not one of quorvanectl") << 0;
    }
    void aMisusedConnectionEndsAlone()
    {
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, answer);
        QFETCH(int, closedAfterMs);
        QString failure;
        QVERIFY2(StartServe(serve, {}, failure), qPrintable(failure));
        TOwnerConnection connection(OwnerSocket(sim.Device));
        QVERIFY(connection.Socket.waitForConnected(5000));
        QElapsedTimer clock;
        clock.start();
        QSignalSpy closed(&connection.Socket, &QLocalSocket::disconnected);
        connection.Socket.write(sent);
        QVERIFY(closed.wait(TLineService::HelloWaitMs + 5000));
        QVERIFY2(clock.elapsed() >= closedAfterMs - 100,
                 qPrintable(QString::number(clock.elapsed())));
        if (answer.isEmpty())
            QCOMPARE(connection.Received, QByteArray());
        else
            QVERIFY2(connection.Received.contains(answer), connection.Received.constData());
        CheckServed();
    }

    // An owner that sends a request back as it ends, and lets go of the line a moment later: the
    // request, without --wait, tries the line again and runs on it itself.
    void aRequestSentBackTakesTheLineOnceFree()
    {
        const QString line = LineIdentity(sim.Device);
        auto lock = std::make_unique<TLineLock>(line);
        QCOMPARE(lock->TryLock(), TLineLock::TTry::Taken);
        QLocalServer owner;
        QLocalServer::removeServer(TLineLock::SocketName(line));
        QVERIFY(owner.listen(TLineLock::SocketName(line)));
        QTimer release;
        release.setSingleShot(true);
        QObject::connect(&release, &QTimer::timeout, [&lock] { lock.reset(); });
        QObject::connect(&owner, &QLocalServer::newConnection, [&] {
            QLocalSocket* client = owner.nextPendingConnection();
            QObject::connect(client, &QLocalSocket::readyRead, client, [&, client] {
                client->readAll();
                client->write("{\"again\":\"the owner of the line is ending\"}\n");
                client->disconnectFromServer();
                owner.close();
                release.start(300);
            });
        });
        Frames();
        simLog.clear();
        QProcess program;
        StartCtl(program, {"key", "1", "enter"});
        // The owner here is this test: its event loop runs while the program does.
        QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, RunTimeoutMs);
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
                 qPrintable(err));
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()),
                 "projector 1: key enter: done\n");
        QCOMPARE(err, QString());
        CheckFrames({"1:07:00 00 00 00"});
    }

    // More connections at once than the owner serves: those beyond its limit are told the reason
    // at once, every one is closed once the owner's wait for its first message is over, and the
    // owner stays up.
    void connectionsBeyondTheLimitAreRefused()
    {
        QString failure;
        QVERIFY2(StartServe(serve, {}, failure), qPrintable(failure));
        std::vector<std::unique_ptr<TOwnerConnection>> connections;
        for (int i = 0; i < 40; ++i)
            connections.push_back(std::make_unique<TOwnerConnection>(OwnerSocket(sim.Device)));
        const auto refused = [&connections] {
            int count = 0;
            for (const auto& connection : connections)
                count += connection->Received.contains("serves 32 programs already");
            return count;
        };
        const auto closed = [&connections] {
            int count = 0;
            for (const auto& connection : connections)
                count += connection->Closed();
            return count;
        };
        QTRY_COMPARE_WITH_TIMEOUT(refused(), 40 - TLineService::ConnectionLimit,
                                  TLineService::HelloWaitMs - 1000);
        QTRY_COMPARE_WITH_TIMEOUT(closed(), 40, TLineService::HelloWaitMs + 5000);
        connections.clear();
        CheckServed();
    }

    // A script's flood of requests at once: each is done or refused with its reason, the line
    // carries no more frames than requests done, and the owner serves afterwards.
    void aFloodOfRequests()
    {
        QString failure;
        QVERIFY2(StartServe(serve, {}, failure), qPrintable(failure));
        Frames();
        simLog.clear();
        std::vector<std::unique_ptr<QProcess>> flood;
        for (int i = 0; i < 40; ++i) {
            flood.push_back(std::make_unique<QProcess>());
            StartCtl(*flood.back(), {"key", "1", "enter"});
        }
        int done = 0;
        for (const auto& program : flood) {
            const CtlRun run = FinishCtl(*program);
            if (run.status == 0) {
                QCOMPARE(run.out, "projector 1: key enter: done\n");
                ++done;
            } else {
                QVERIFY2(run.status == 4, qPrintable(run.err + run.out));
                QVERIFY2(run.err.startsWith("quorvanectl: ") && run.err.size() > 20,
                         qPrintable(run.err));
                QCOMPARE(run.out, QString());
            }
        }
        QVERIFY(done > 0);
        QTRY_COMPARE_WITH_TIMEOUT(Frames().size(), done, 5000);
        simLog.clear();
        CheckServed();
        qInfo("a flood of 40 requests: %d done", done);
    }
};

QTEST_GUILESS_MAIN(TestE2eOwnerClients)
#include "test_e2e_owner_clients.moc"
