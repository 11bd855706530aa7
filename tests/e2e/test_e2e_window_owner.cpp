// The window and the owner of its line, end to end on the simulator's line: a window whose port is
// open holds the line, and a quorvanectl started meanwhile, from a cron job's environment too, has
// its request run by the window, never opening the device itself; a block program of the window
// keeps a quorvanectl's out, and one of a quorvanectl served keeps the window's out; a window
// started while `quorvanectl serve` holds the line works through it, and takes the line itself
// once that owner has gone.

#include "BrowseEdit.h"
#include "ConfigHome.h"
#include "DeskSetup.h"
#include "FMain.h"
#include "Line.h"
#include "LineView.h"
#include "OwnedLinePort.h"
#include "SimulatorProcess.h"
#include "WindowFaces.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <csignal>

namespace
{

constexpr int RunTimeoutMs = 60000;

struct CtlRun {
    int status = -1;
    QString out;
    QString err;
};

} // namespace

class TestE2eWindowOwner : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;
    QTemporaryDir ctlHome;   // quorvanectl's own settings and logs: it needs none of them here
    QTemporaryDir blockDir;  // the window's block directory
    QTemporaryDir ctlBlocks; // a served read run's directory
    SimulatorProcess sim;
    QStringList boxes;

    // quorvanectl on the simulator's line, in an environment of its own: without XDG_RUNTIME_DIR
    // and with another TMPDIR, as a cron job's, and its own settings and log directory.
    QProcessEnvironment CronEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("XDG_RUNTIME_DIR");
        environment.insert("TMPDIR", ctlHome.filePath("tmp"));
        environment.insert("HOME", ctlHome.path());
        environment.insert("XDG_CONFIG_HOME", ctlHome.filePath("config"));
        environment.insert("XDG_DATA_HOME", ctlHome.filePath("data"));
        return environment;
    }
    void StartCtl(QProcess& program, const QStringList& arguments) const
    {
        program.setProcessEnvironment(CronEnvironment());
        program.start(QStringLiteral(QUORVANECTL_PROGRAM),
                      QStringList{"--port", sim.Device} + arguments);
    }
    static CtlRun Finish(QProcess& program)
    {
        CtlRun run;
        // The window's event loop runs meanwhile: it serves the request.
        if (!QTest::qWaitFor([&program] { return program.state() == QProcess::NotRunning; },
                             RunTimeoutMs))
            return run;
        run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        run.out = QString::fromUtf8(program.readAllStandardOutput());
        run.err = QString::fromUtf8(program.readAllStandardError());
        return run;
    }
    CtlRun Ctl(const QStringList& arguments) const
    {
        QProcess program;
        StartCtl(program, arguments);
        return Finish(program);
    }
    std::unique_ptr<TFormMain> Window()
    {
        boxes.clear();
        TFormMainOptions options = QuietBoxes(boxes);
        ShortenTicks(options);
        auto form = std::make_unique<TFormMain>(std::move(options));
        form->EditBlockDir->SetPath(blockDir.path());
        return form;
    }
    // Opens the window's port with a key press, and waits for its acknowledgement.
    static void PressEnter(TFormMain& form)
    {
        const int before = form.Line->LastSentFrame();
        form.SpeedButtonEnter->click();
        QTRY_VERIFY_WITH_TIMEOUT(form.Line->LastSentFrame() > before &&
                                     form.Line->AwaitedAnswers() == 0 && form.Line->PortOpen(),
                                 10000);
    }

private slots:
    void initTestCase()
    {
        QString failure;
        QVERIFY2(sim.Start({"--first", "1", "--last", "2"}, failure), qPrintable(failure));
        PointProgramAt(sim.Device, 1, 2);
        QVERIFY(QDir().mkpath(ctlHome.filePath("tmp")));
    }

    void cleanupTestCase() { QVERIFY(sim.Stop()); }

    // The README's cron example beside the open window: done, through the window; and what a
    // program gets through the window is what its own run gave it.
    void theWindowServesACronJob()
    {
        const std::unique_ptr<TFormMain> form = Window();
        // Before the window's port is open, the line is free: the run is quorvanectl's own.
        const QStringList sources{"--json", "--first", "1", "--last", "2", "source", "all"};
        const CtlRun direct = Ctl(sources);
        QVERIFY2(direct.status == 0, qPrintable(direct.err + direct.out));
        // Its day's log goes: what follows must keep none.
        QVERIFY(QDir(ctlHome.filePath("data")).removeRecursively());
        PressEnter(*form);
        QVERIFY(!form->OwnedPort->ThroughOwner());
        QVERIFY2(form->LabelLineOwner->text().contains("held by this window"),
                 qPrintable(form->LabelLineOwner->text()));

        QProcess program;
        StartCtl(program, {"--first", "1", "--last", "2", "beam", "off", "all"});
        const qint64 pid = program.processId();
        const CtlRun run = Finish(program);
        QVERIFY2(run.status == 0, qPrintable(run.err + run.out));
        QCOMPARE(run.out, "projector 1: beam off: done\nprojector 2: beam off: done\n");
        QCOMPARE(run.err, QString());
        // Its frames went out on the window's line, marked as its own ...
        QVERIFY2(form->MemoLog->toPlainText().contains(QStringLiteral("(quorvanectl %1)").arg(pid)),
                 qPrintable(form->MemoLog->toPlainText()));
        // ... and it never opened the line itself: it kept no log of its own.
        QVERIFY(!QDir(ctlHome.filePath("data")).exists());
        // Through the window, a program gets what its own run gave it.
        const CtlRun served = Ctl(sources);
        QCOMPARE(served.status, direct.status);
        QCOMPARE(served.out, direct.out);
        QCOMPARE(served.err, direct.err);
    }

    // One block program on a line at a time, whether the window holds the line or works through
    // `quorvanectl serve`: the window's keeps a served one out, which says what runs; a served one
    // keeps the window's out, with a box that says what runs, until it has ended.
    void oneBlockProgramAtATime_data()
    {
        QTest::addColumn<bool>("throughServe");
        QTest::newRow("the window holds the line") << false;
        QTest::newRow("through quorvanectl serve") << true;
    }
    void oneBlockProgramAtATime()
    {
        QFETCH(bool, throughServe);
        QProcess serve;
        if (throughServe) {
            StartCtl(serve, {"serve"});
            QVERIFY(serve.waitForReadyRead(10000));
        }
        const std::unique_ptr<TFormMain> form = Window();
        PressEnter(*form);
        QCOMPARE(form->OwnedPort->ThroughOwner(), throughServe);

        form->ButtonReadAllClick();
        QVERIFY(form->TimerBlocks->isActive());
        // Through serve, the owner hears of the window's run, and tells it.
        if (throughServe)
            QTRY_VERIFY_WITH_TIMEOUT(Ctl({"status"}).out.contains("; running read all"), 10000);
        const CtlRun refused = Ctl({"read-all", ctlBlocks.path()});
        QCOMPARE(refused.status, 4);
        QVERIFY2(refused.err.contains("the line is busy: read all") &&
                     refused.err.contains(QStringLiteral(", for quorvane (process %1)")
                                              .arg(QCoreApplication::applicationPid())),
                 qPrintable(refused.err));
        QTRY_VERIFY_WITH_TIMEOUT(!form->TimerBlocks->isActive(), RunTimeoutMs);

        QProcess served;
        StartCtl(served, {"--first", "1", "--last", "1", "read-all", ctlBlocks.path()});
        QTRY_VERIFY_WITH_TIMEOUT(!form->ServedRunning().isEmpty(), 10000);
        boxes.clear();
        form->ButtonReadAllClick();
        QVERIFY(!form->TimerBlocks->isActive());
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].startsWith("The line is busy: Reading all Blocks") &&
                     boxes[0].contains(QStringLiteral(", for quorvanectl (process %1)")
                                           .arg(served.processId())),
                 qPrintable(boxes[0]));
        const CtlRun run = Finish(served);
        QVERIFY2(run.status == 0, qPrintable(run.err + run.out));
        // Its end is told too: the window may start again.
        QTRY_VERIFY_WITH_TIMEOUT(form->ServedRunning().isEmpty(), 10000);
        if (throughServe) {
            serve.terminate();
            QVERIFY(serve.waitForFinished(10000));
        }
    }

    // Beside `quorvanectl serve`, the window works through it; once that owner has gone, the
    // window takes the line itself.
    void theWindowThroughServe()
    {
        QProcess serve;
        StartCtl(serve, {"serve"});
        QVERIFY(serve.waitForReadyRead(10000));
        QVERIFY2(serve.readAllStandardOutput().contains("serving the line"), "serve did not say so");

        const std::unique_ptr<TFormMain> form = Window();
        PressEnter(*form);
        QVERIFY(form->OwnedPort->ThroughOwner());
        QVERIFY2(form->LabelLineOwner->text().contains(
                     QStringLiteral("through quorvanectl serve (process %1)").arg(serve.processId())),
                 qPrintable(form->LabelLineOwner->text()));
        // The traffic log is the owner's, the window's frames marked among it.
        QVERIFY2(form->MemoLog->toPlainText().contains(
                     QStringLiteral("(quorvane %1)").arg(QCoreApplication::applicationPid())),
                 qPrintable(form->MemoLog->toPlainText()));
        // Answers come back through the owner.
        form->ButtonReadColorset->click();
        QTRY_VERIFY_WITH_TIMEOUT(form->LabelRedGain->text() != "---", 10000);

        serve.kill();
        QVERIFY(serve.waitForFinished(10000));
        // The tunnel's end is the port lost; the next frame takes the line.
        QTRY_VERIFY_WITH_TIMEOUT(!form->Line->PortOpen(), 10000);
        PressEnter(*form);
        QVERIFY(!form->OwnedPort->ThroughOwner());
        QVERIFY2(form->LabelLineOwner->text().contains("held by this window"),
                 qPrintable(form->LabelLineOwner->text()));
    }

    // The window's remote page, switched on before the window has sent anything, takes the
    // window's line at once and listens, runs a script's key press on the window's line beside
    // the window's own frames, and goes with the window.
    void theWindowServesItsRemotePage()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        auto form = Window();
        TWindowFaces& faces = *form->OwnFaces;
        faces.SetPageListen(QStringLiteral("127.0.0.1"), port);
        QVERIFY(!form->Line->PortOpen());
        faces.SetServed(TWindowFaces::TFace::Page, true);
        QTRY_VERIFY_WITH_TIMEOUT(faces.Listening(TWindowFaces::TFace::Page), 5000);
        QVERIFY(form->Line->PortOpen());
        QCOMPARE(form->Line->LastSentFrame(), 0);
        PressEnter(*form);
        const QString code = faces.Secret(TWindowFaces::TFace::Page);
        QVERIFY(!code.isEmpty());

        QNetworkAccessManager network;
        const auto post = [&](const QByteArray& body) {
            QNetworkRequest request(
                QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/key").arg(port)));
            request.setRawHeader("Authorization", "Bearer " + code.toUtf8());
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            QNetworkReply* reply = network.post(request, body);
            QSignalSpy finished(reply, &QNetworkReply::finished);
            finished.wait(RunTimeoutMs);
            reply->deleteLater();
            return std::pair{reply->error(),
                             QJsonDocument::fromJson(reply->readAll()).object()};
        };
        const auto [error, answer] = post(R"({"projector":2,"key":"up"})");
        QCOMPARE(error, QNetworkReply::NoError);
        QCOMPARE(answer.value("status").toInt(-1), 0);
        QCOMPARE(answer.value("results").toArray().first().toObject().value("result").toString(),
                 "done");
        QVERIFY2(form->MemoLog->toPlainText().contains("(remote 127.0.0.1)"),
                 qPrintable(form->MemoLog->toPlainText().right(400)));

        form.reset();
        QCOMPARE(post(R"({"projector":2,"key":"up"})").first,
                 QNetworkReply::ConnectionRefusedError);
        // The switch is the user's: the next windows of this test serve no page.
        auto next = Window();
        next->OwnFaces->SetServed(TWindowFaces::TFace::Page, false);
    }
};

QTEST_MAIN(TestE2eWindowOwner)
#include "test_e2e_window_owner.moc"
