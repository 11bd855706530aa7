// quorvanectl's fast setup end to end, with the window's one-second ticks (21 s per projector): it
// writes the block set for Digistar 3.1 into the projectors of quorvane-sim, and it puts the same
// bytes on the line as the window's unattended fast setup (quorvane /V3). A fast setup killed half
// way is told by the next program of the desk.

#include "CtlLine.h"

#include <csignal>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

class TestE2eCtlFastSetup : public QObject, public CtlLine
{
    Q_OBJECT

private slots:
    void initTestCase() { StartLine(); }

    void cleanupTestCase() { QVERIFY(sim.Stop()); }

    // The set of the settings goes into projectors 1 and 2: the frames, the JSON per projector
    // and source, the closing object, the blocks the projectors hold and the exit status.
    void fastSetupWritesTheSet()
    {
        RunBlockProgram({"--last", "2", "fast-setup", "3.1"}, "71", 1,
                        {"1:3:written", "1:93:written", "2:3:written", "2:93:written"},
                        "finished: 4 blocks written to projectors 1..2", 0);
    }

    // A reader of the output that goes away early (`quorvanectl fast-setup 3.1 | head -4`) ends
    // the printing, not the run: the set is written whole, the exit status is the run's, and the
    // log file keeps the run to its end.
    void aClosedOutputDoesNotCutTheRunShort()
    {
        WriteSettings(1, 1, 1, setDir.path());
        Frames();
        simLog.clear();
        QProcess shell;
        shell.setProcessEnvironment(ProgramEnvironment());
        shell.start("bash", {"-c", R"("$0" fast-setup 3.1 | head -n 2; exit "${PIPESTATUS[0]}")",
                             QStringLiteral(QUORVANECTL_PROGRAM)});
        const CtlRun run = FinishCtl(shell, BlockProgramTimeoutMs);
        QVERIFY2(run.status == 0, qPrintable(run.err + run.out));
        QCOMPARE(run.out,
                 "Writing all Blocks from " + setDir.path() + "\nProcessing Projector 1\n");
        QCOMPARE(run.err, QString());
        CheckFrames(BlockProgramFrames(1, "71"));
        const QByteArray log = DiskLog();
        QVERIFY2(log.endsWith("[quorvanectl] fast setup 3.1 finished: 2 blocks written to "
                              "projectors 1..1\n"),
                 log.right(2000).constData());
        QVERIFY(log.contains("[quorvanectl] standard output closed: the run goes on, told here "
                             "only\n"));
        for (int s : {3, 93}) {
            QString error;
            const auto held =
                Sim::BlockFile::Read(Sim::BlockFile::Path(simBlocks.path(), 1, s), &error);
            QVERIFY2(held, qPrintable(error));
            QCOMPARE(*held, SetBlock(1, s));
        }
    }

    // quorvanectl's fast setup and the window's (quorvane /V3) write the same set to the same
    // projector: the same bytes reach the line in the same order.
    void fastSetupPutsTheSameBytesOnTheLineAsTheWindow()
    {
        WriteSettings(1, 1, 1, setDir.path());
        ReceivedBytes();
        Frames();
        simLog.clear();
        QElapsedTimer clock;
        clock.start();
        const CtlRun run = Ctl({"fast-setup", "3.1"}, BlockProgramTimeoutMs);
        const qint64 ctlMs = clock.elapsed();
        QVERIFY2(run.status == 0, qPrintable(run.err + run.out));
        // The simulator's log reaches this process through a pipe, a little later.
        QTRY_COMPARE_WITH_TIMEOUT(Frames(), BlockProgramFrames(1, "71"), 5000);
        QVERIFY2(run.out.endsWith(
                     "quorvanectl: fast setup 3.1 finished: 2 blocks written to projectors 1..1\n"),
                 qPrintable(run.out));
        const QByteArray ctlBytes = ReceivedBytes();
        const QStringList ctlFrames = Frames();
        simLog.clear();

        QProcess window;
        QProcessEnvironment environment = ProgramEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        window.setProcessEnvironment(environment);
        clock.restart();
        window.start(QStringLiteral(QUORVANE_PROGRAM), {"/V3"});
        const bool finished = window.waitForFinished(BlockProgramTimeoutMs);
        const qint64 windowMs = clock.elapsed();
        if (!finished)
            window.kill();
        QVERIFY2(finished && window.exitCode() == 0, window.readAllStandardError().constData());
        QTRY_COMPARE_WITH_TIMEOUT(Frames(), ctlFrames, 5000);
        QCOMPARE(ReceivedBytes(), ctlBytes);
        simLog.clear();
        qInfo("fast setup 3.1 of one projector: quorvanectl %lld ms, quorvane /V3 %lld ms", ctlMs,
              windowMs);
    }

    // quorvanectl killed in the middle of a fast setup, once a block was written: the next program
    // of the desk, the window started for a compare that cannot start, names the run cut short on
    // standard error and in the day's log, with where it stood and the block written; the one
    // after it says nothing more.
    void aFastSetupKilledHalfWayIsToldAtTheNextStart()
    {
        WriteSettings(1, 1, 1, setDir.path());
        QProcess killed;
        StartCtl(killed, {"fast-setup", "3.1"});
        QString out;
        QTRY_VERIFY_WITH_TIMEOUT(
            (out += killed.readAllStandardOutput()).contains("Block transfered\n"), RunTimeoutMs);
        const qint64 processId = killed.processId();
        QCOMPARE(::kill(pid_t(processId), SIGKILL), 0);
        QVERIFY(killed.waitForFinished(10000));
        const QString told =
            "The last block program was cut short: fast setup 3.1 (writing from \"" +
            QDir::toNativeSeparators(setDir.path()) + "\", projectors 1..1), started ";
        const QString where =
            QStringLiteral(" by quorvanectl (process %1); it stood at projector 1 source 93. "
                           "Written: projector 1 source 3.")
                .arg(processId);

        WriteSettings(1, 2, 1, setDir.path()); // no projector: the compare does not start
        QProcess window;
        QProcessEnvironment environment = ProgramEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        window.setProcessEnvironment(environment);
        window.start(QStringLiteral(QUORVANE_PROGRAM), {"/C3"});
        QVERIFY(window.waitForFinished(RunTimeoutMs));
        const QString err = QString::fromLocal8Bit(window.readAllStandardError());
        QVERIFY2(err.startsWith("quorvane: " + told) && err.contains(where + '\n'),
                 qPrintable(err));
        QTRY_VERIFY_WITH_TIMEOUT(DiskLog().contains(("[blocks] " + told).toUtf8()), 5000);

        const CtlRun after = Ctl({"source", "1"});
        QCOMPARE(after.err, QString());
    }
};

QTEST_GUILESS_MAIN(TestE2eCtlFastSetup)
#include "test_e2e_ctl_fastsetup.moc"
