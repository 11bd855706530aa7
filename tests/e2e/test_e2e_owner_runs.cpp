// The runs of the owner of a line and of the programs it serves, when they overlap and when one
// of them goes: a quorvanectl that runs its own request serves another meanwhile and ends only
// after it; a program that dies in the middle of its served fast setup has its run stopped in
// order; an owner that dies in the middle of one leaves its program saying so, without success;
// and `quorvanectl serve` asked to end stops a served run in order before it ends.

#include "OwnerLine.h"

#include <QDir>
#include <QTest>

class TestE2eOwnerRuns : public QObject, public OwnerLine
{
    Q_OBJECT

    // A forwarded fast setup of projector 1 that has begun, with the serve that runs it.
    void StartServedFastSetup(TRunningCtl& serve, TRunningCtl& client)
    {
        QString failure;
        QVERIFY2(StartServe(serve, {}, failure), qPrintable(failure));
        StartCtl(client.Process, {"--last", "1", "fast-setup", "3.1"});
        QVERIFY2(client.WaitForOutput("Processing Projector 1\n", RunTimeoutMs),
                 qPrintable(client.Out));
    }

    // After an owner or a program went: the line serves the next request, and nothing runs.
    void CheckTheLineServesOn()
    {
        const CtlRun key = Ctl({"key", "1", "enter"});
        QVERIFY2(key.status == 0, qPrintable(key.err + key.out));
        QCOMPARE(key.out, "projector 1: key enter: done\n");
    }

private slots:
    void initTestCase()
    {
        StartLine();
        WriteSettings(1, 1, 3, setDir.path());
    }

    void cleanupTestCase() { QVERIFY(sim.Stop()); }

    // A fast setup run by quorvanectl itself: a key press of another quorvanectl meanwhile is
    // served beside it and done, and the fast setup goes on to its end.
    void aOneShotOwnerServesMeanwhile()
    {
        TRunningCtl owner;
        StartCtl(owner.Process, {"--last", "1", "fast-setup", "3.1"});
        QVERIFY2(owner.WaitForOutput("Processing Projector 1\n", RunTimeoutMs),
                 qPrintable(owner.Out));
        QProcess served;
        StartCtl(served, {"key", "1", "enter"});
        QVERIFY(served.waitForStarted());
        const qint64 servedId = served.processId();
        const CtlRun key = FinishCtl(served);
        QVERIFY2(key.status == 0, qPrintable(key.err + key.out));
        QCOMPARE(key.out, "projector 1: key enter: done\n");
        QCOMPARE(owner.Process.state(), QProcess::Running);

        const CtlRun run = FinishCtl(owner.Process, BlockProgramTimeoutMs);
        QVERIFY2(run.status == 0, qPrintable(run.err + owner.Out + run.out));
        QVERIFY2(run.out.endsWith("quorvanectl: fast setup 3.1 finished: 2 blocks written to "
                                  "projectors 1..1\n"),
                 qPrintable(run.out));
        QVERIFY(DiskLog().contains(QStringLiteral("[quorvanectl %1] projector 1: key enter: done\n")
                                       .arg(servedId)
                                       .toUtf8()));
    }

    // A one-shot owner whose own run is over before the run it serves: it ends only after that
    // run has ended, and that run is done.
    void aOneShotOwnerEndsAfterWhatItServes()
    {
        SimulatorProcess slow;
        QString failure;
        QVERIFY2(StartSimulator(slow, {"--delay", "1000"}, failure), qPrintable(failure));
        TRunningCtl owner;
        StartCtl(owner.Process, {"--port", slow.Device, "key", "1", "enter"});
        QTRY_VERIFY_WITH_TIMEOUT(TLineLock(LineIdentity(slow.Device)).Holder().has_value(), 5000);
        const CtlRun source = Ctl({"--port", slow.Device, "source", "all"});
        QVERIFY2(source.status == 0, qPrintable(source.err + source.out));
        QCOMPARE(source.out.count(": source "), 3);
        const CtlRun key = FinishCtl(owner.Process);
        QVERIFY2(key.status == 0, qPrintable(QString::number(key.status) + key.err + key.out));
        QCOMPARE(key.out, "projector 1: key enter: done\n");
        QVERIFY(slow.Stop());
    }

    // The program whose fast setup the owner runs is killed: the owner stops the run in order,
    // its day's log says why, and it serves the next request.
    void aProgramThatDiesMidRequest()
    {
        TRunningCtl serve;
        TRunningCtl client;
        StartServedFastSetup(serve, client);
        const qint64 clientId = client.Process.processId();
        client.Process.kill();
        QVERIFY(client.Process.waitForFinished(10000));
        const QByteArray gone =
            QStringLiteral("quorvanectl (process %1) that asked for it has gone")
                .arg(clientId)
                .toUtf8();
        const QByteArray ended =
            QStringLiteral("[quorvanectl %1] fast setup 3.1 ").arg(clientId).toUtf8();
        QTRY_VERIFY2_WITH_TIMEOUT(DiskLog().contains(gone) && DiskLog().contains(ended),
                                  DiskLog().right(3000).constData(), RunTimeoutMs);
        CheckTheLineServesOn();
        const CtlRun status = Ctl({"status"});
        QVERIFY2(status.out.contains("quorvanectl serve (process ") &&
                     status.out.contains("; nothing runs\n"),
                 qPrintable(status.out));
        QCOMPARE(EndServe(serve).status, 0);
    }

    // The owner is killed in the middle of a fast setup it runs for a program: the program ends
    // with status 3, says that the owner went, and tells no success; the line is free again.
    void anOwnerThatDiesMidRequest()
    {
        TRunningCtl serve;
        TRunningCtl client;
        StartServedFastSetup(serve, client);
        serve.Process.kill();
        QVERIFY(serve.Process.waitForFinished(10000));
        const CtlRun run = FinishCtl(client.Process);
        QCOMPARE(run.status, 3);
        QVERIFY2(run.err.contains("quorvanectl: the owner of the line went before the request was "
                                  "done"),
                 qPrintable(run.err));
        QVERIFY2(!(client.Out + run.out).contains("finished"), qPrintable(client.Out + run.out));
        CheckTheLineServesOn();
    }

    // `quorvanectl serve` ended by SIGTERM while idle ends at once with status 0, its day's log
    // closing with its end.
    void anIdleServeEndsOnSigterm()
    {
        TRunningCtl serve;
        QString failure;
        QVERIFY2(StartServe(serve, {}, failure), qPrintable(failure));
        const CtlRun ended = EndServe(serve);
        QVERIFY2(ended.status == 0, qPrintable(ended.err));
        const QString line = QDir::toNativeSeparators(LineIdentity(sim.Device));
        const QList<QByteArray> lines = DiskLog().split('\n');
        QVERIFY(lines.size() >= 3);
        QVERIFY2(lines[lines.size() - 3].endsWith("[quorvanectl] asked to end (SIGTERM)"),
                 DiskLog().right(2000).constData());
        QVERIFY2(lines[lines.size() - 2].endsWith(
                     QStringLiteral("[quorvanectl] served the line %1 until asked to end")
                         .arg(line)
                         .toUtf8()),
                 DiskLog().right(2000).constData());
    }

    // SIGTERM to `quorvanectl serve` while it runs a program's fast setup: the run is stopped in
    // order, the program gets its stopped result, and serve ends with status 0 after it.
    void aServeAskedToEndStopsTheServedRun()
    {
        TRunningCtl serve;
        TRunningCtl client;
        StartServedFastSetup(serve, client);
        serve.Process.terminate();
        const CtlRun run = FinishCtl(client.Process);
        QVERIFY2(run.status == 1, qPrintable(run.err + client.Out + run.out));
        QVERIFY2((client.Out + run.out).contains("asked to end (SIGTERM)"),
                 qPrintable(client.Out + run.out));
        const CtlRun ended = FinishCtl(serve.Process);
        QVERIFY2(ended.status == 0,
                 qPrintable(QString::number(ended.status) + ended.err + serve.Out + ended.out));
        CheckTheLineServesOn();
    }
};

QTEST_GUILESS_MAIN(TestE2eOwnerRuns)
#include "test_e2e_owner_runs.moc"
