// A line busy with a block program that the owner runs for a program: another block program is
// refused with the reason naming what runs, waits for its turn with --wait, or gives up when its
// wait is over; and `quorvanectl status` names the owner, its process, since when it holds the
// line, what runs and what waits.

#include "OwnerLine.h"

#include <QRegularExpression>
#include <QTest>

class TestE2eOwnerBusy : public QObject, public OwnerLine
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        StartLine();
        WriteSettings(1, 1, 3, setDir.path());
    }

    void cleanupTestCase() { QVERIFY(sim.Stop()); }

    void aBlockProgramWhileAnotherRuns()
    {
        TRunningCtl serve;
        QString failure;
        QVERIFY2(StartServe(serve, {}, failure), qPrintable(failure));
        TRunningCtl running;
        StartCtl(running.Process, {"--last", "1", "fast-setup", "3.1"});
        QVERIFY2(running.WaitForOutput("Processing Projector 1\n", RunTimeoutMs),
                 qPrintable(running.Out));
        // What runs, in the reason: the block program's heading and whose it is.
        const QString runs =
            QStringLiteral("Writing all Blocks from %1, for quorvanectl (process %2)")
                .arg(setDir.path())
                .arg(running.Process.processId());

        const CtlRun refused = Ctl({"--last", "1", "compare", "3.1"});
        QCOMPARE(refused.status, 4);
        QVERIFY2(refused.err.startsWith("quorvanectl: the owner of the line did not take the "
                                        "request: the line is busy: ") &&
                     refused.err.contains(runs + "; --wait SECONDS waits for it\n"),
                 qPrintable(refused.err));
        QCOMPARE(refused.out, QString());

        const CtlRun gaveUp = Ctl({"--last", "1", "--wait", "1", "compare", "3.1"});
        QCOMPARE(gaveUp.status, 4);
        QVERIFY2(gaveUp.err.contains("the line stayed busy for 1 s: ") && gaveUp.err.contains(runs),
                 qPrintable(gaveUp.err));

        TRunningCtl waiting;
        StartCtl(waiting.Process, {"--last", "1", "compare", "3.1", "--wait", "60"});
        QVERIFY(waiting.Process.waitForStarted());
        const QString waits = QStringLiteral("  waiting for quorvanectl (process %1): --last 1 "
                                             "compare 3.1 --wait 60")
                                  .arg(waiting.Process.processId());
        // The status: the owner, since when, what runs and what waits.
        QString told;
        QTRY_VERIFY2_WITH_TIMEOUT((told = Ctl({"status"}).out).contains(waits), qPrintable(told),
                                  10000);
        static const QRegularExpression owner(
            "^port 1, [^:]+: quorvanectl serve \\(process (\\d+)\\) since "
            "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d; running Writing all Blocks from .+, for "
            "quorvanectl \\(process (\\d+)\\)\n");
        const QRegularExpressionMatch match = owner.match(told);
        QVERIFY2(match.hasMatch(), qPrintable(told));
        QCOMPARE(match.captured(1).toLongLong(), serve.Process.processId());
        QCOMPARE(match.captured(2).toLongLong(), running.Process.processId());
        QVERIFY2(told.contains(QStringLiteral("  running for quorvanectl (process %1): --last 1 "
                                              "fast-setup 3.1\n")
                                   .arg(running.Process.processId())),
                 qPrintable(told));

        const CtlRun first = FinishCtl(running.Process, BlockProgramTimeoutMs);
        QVERIFY2(first.status == 0, qPrintable(first.err + running.Out + first.out));
        QCOMPARE(waiting.Process.state(), QProcess::Running);
        const CtlRun second = FinishCtl(waiting.Process, BlockProgramTimeoutMs);
        QVERIFY2(second.status == 0, qPrintable(second.err + second.out));
        QVERIFY2(second.out.endsWith("quorvanectl: compare with set 3.1 finished: all 2 blocks of "
                                     "projectors 1..1 equal to the block files\n"),
                 qPrintable(second.out));

        const CtlRun idle = Ctl({"status"});
        QVERIFY2(idle.out.endsWith("; nothing runs\n"), qPrintable(idle.out));
        QCOMPARE(EndServe(serve).status, 0);
    }

    // A block program waiting with --wait beside a quorvanectl that holds the line for its own
    // run: when that run ends, the owner sends the waiting request back, and it takes the line
    // itself, as two cron jobs on one line would.
    void aWaitingRequestTakesTheLineOnceItsOwnerEnds()
    {
        TRunningCtl owner;
        StartCtl(owner.Process, {"--last", "1", "fast-setup", "3.1"});
        QVERIFY2(owner.WaitForOutput("Processing Projector 1\n", RunTimeoutMs),
                 qPrintable(owner.Out));
        TRunningCtl waiting;
        StartCtl(waiting.Process, {"--last", "1", "--wait", "120", "compare", "3.1"});
        QVERIFY(waiting.Process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(Ctl({"status"}).out.contains(
                                     QStringLiteral("  waiting for quorvanectl (process %1)")
                                         .arg(waiting.Process.processId())),
                                 10000);
        const CtlRun first = FinishCtl(owner.Process, BlockProgramTimeoutMs);
        QVERIFY2(first.status == 0, qPrintable(first.err + owner.Out + first.out));
        const CtlRun second = FinishCtl(waiting.Process, BlockProgramTimeoutMs);
        QVERIFY2(second.status == 0, qPrintable(second.err + second.out));
        QCOMPARE(second.err, QString());
        QVERIFY2(second.out.endsWith("quorvanectl: compare with set 3.1 finished: all 2 blocks of "
                                     "projectors 1..1 equal to the block files\n"),
                 qPrintable(second.out));
    }
};

QTEST_GUILESS_MAIN(TestE2eOwnerBusy)
#include "test_e2e_owner_busy.moc"
