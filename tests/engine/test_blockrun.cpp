// A block program's run without any window: a line over scripted projectors 1 and 2, block files
// in a temporary directory, the run's ticks and the send ticks driven by the test. Each mode runs
// whole, cleanly and with a fault, and a second run on the same line starts from nothing.

#include "BlockFile.h"
#include "BlockRun.h"
#include "Line.h"
#include "ScriptedLine.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace
{

constexpr int TicksPerProjector = 21;

// The projectors' blocks; block files unlike them for the writes and the compares.
QByteArray ProjectorBlock(int p, int s)
{
    return ScriptedLine::Block(p * 100 + s);
}
QByteArray FileBlock(int p, int s)
{
    return ScriptedLine::Block(p * 1000 + s);
}

// A line on port 1 over scripted projectors 1 and 2, which stand on source 93 and 3, with a block
// directory.
struct Desk {
    ScriptedLine* port = new ScriptedLine; // owned by the line
    TLine line{port, 50};
    QTemporaryDir dir;

    Desk()
    {
        line.TimerSend->stop();
        line.ComPortIndex = 1;
        port->SetSource(1, 93);
        port->SetSource(2, 3);
        for (int p : {1, 2})
            for (int s : {3, 93})
                port->blocks[{p, s}] = ProjectorBlock(p, s);
    }

    QString File(int p, int s) const { return BlockFile::FileName(dir.path(), p, s); }
    void WriteFile(int p, int s, const QByteArray& block) const
    {
        QString reason;
        QVERIFY2(BlockFile::Save(File(p, s), BlockFile::LinesFromBlock(block), reason),
                 qPrintable(reason));
    }
    QByteArray FileContent(int p, int s) const
    {
        QStringList lines;
        QString reason;
        return BlockFile::Load(File(p, s), lines, reason) ? BlockFile::BlockFromLines(lines)
                                                          : QByteArray();
    }

    // The send ticks and the answers between two ticks of the run, until the line is quiet.
    void Settle()
    {
        for (int round = 0; round < 1000; ++round) {
            if (port->HasAnswers())
                port->Deliver();
            else if (line.AwaitedAnswers == 0 && !line.SendQueue.isEmpty())
                line.TimerSendTimer();
            else
                return;
        }
        QFAIL("the line did not settle");
    }

    // Ticks the run until it ends; the number of ticks taken.
    int RunToEnd(TBlockRun& run)
    {
        int ticks = 0;
        while (run.Running() && ticks < 1000) {
            run.Tick();
            Settle();
            ++ticks;
        }
        return ticks;
    }
};

} // namespace

class TestBlockRun : public QObject
{
    Q_OBJECT

private slots:
    void runOverTwoProjectors_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("lastLine"); // of the log

        QTest::newRow("read") << TBlockRun::ReadRun << ""
                              << "finished: 4 blocks read from projectors 1..2"
                              << "All projectors successfully readed!"
                              << "Finished";
        QTest::newRow("read, a block fails its sum")
            << TBlockRun::ReadRun << "corrupt"
            << "failed: 1 block was not received from projectors 1..2"
            << "Error while reading blocks from projectors: 1 block was not received, please try "
               "again!"
            << "Finished";
        QTest::newRow("write") << TBlockRun::WriteRun << ""
                               << "finished: 4 blocks written to projectors 1..2"
                               << "All projectors successfully updated!"
                               << "Finished";
        QTest::newRow("write, a block refused")
            << TBlockRun::WriteRun << "nak"
            << "failed: 1 block was not accepted by projectors 1..2"
            << "Error while writing blocks to projectors: 1 block was not accepted, please try "
               "again!"
            << "Finished";
        QTest::newRow("compare") << TBlockRun::CompareRun << ""
                                 << "finished: all 4 blocks of projectors 1..2 equal to the block "
                                    "files"
                                 << "All blocks are equal to the block files.\n\n"
                                    "Projector 1, source 3: equal\n"
                                    "Projector 1, source 93: equal\n"
                                    "Projector 2, source 3: equal\n"
                                    "Projector 2, source 93: equal"
                                 << "Compared: 4 equal";
        QTest::newRow("compare, a block differs")
            << TBlockRun::CompareRun << "differs"
            << "finished: not every block of projectors 1..2 equal to its block file (3 equal, 1 "
               "different)"
            << "Not all blocks are equal to the block files: 3 equal, 1 different.\n\n"
               "Projector 1, source 3: equal\n"
               "Projector 1, source 93: equal\n"
               "Projector 2, source 3: differs: 1 byte, the first is byte 17 (line 2)\n"
               "Projector 2, source 93: equal"
            << "Compared: 3 equal, 1 different";
    }
    // A run of each mode, reported by its signals and its outcome; the projectors and the files
    // stand as the mode leaves them.
    void runOverTwoProjectors()
    {
        QFETCH(int, mode);
        QFETCH(QString, fault);
        QFETCH(QString, outcome);
        QFETCH(QString, report);
        QFETCH(QString, lastLine);
        Desk desk;
        for (int p : {1, 2})
            for (int s : {3, 93})
                desk.WriteFile(
                    p, s, mode == TBlockRun::CompareRun ? ProjectorBlock(p, s) : FileBlock(p, s));
        if (fault == "corrupt")
            desk.port->corruptBlock.insert({2, 93});
        else if (fault == "nak")
            desk.port->rejectWrite.insert({2, 93});
        else if (fault == "differs")
            desk.WriteFile(2, 3, ProjectorBlock(2, 3).replace(17, 1, "\x55"));

        TBlockRun run(desk.line, mode, 1, 2, desk.dir.path());
        QSignalSpy logged(&run, &TBlockRun::Logged);
        QSignalSpy inHand(&run, &TBlockRun::ProjectorInHand);
        QSignalSpy ended(&run, &TBlockRun::Ended);
        desk.line.SetErrorFlag(true); // from before the run
        run.Start();
        QCOMPARE(desk.line.ErrorFlag, false);
        QCOMPARE(desk.RunToEnd(run), 2 * TicksPerProjector);

        QCOMPARE(ended.size(), 1);
        QCOMPARE(run.Ending, TBlockRun::End::Finished);
        QCOMPARE(run.Succeeded(), fault.isEmpty());
        QCOMPARE(run.Outcome, outcome);
        QCOMPARE(run.Report, report);
        QCOMPARE(logged.first().first().toString(), QStringLiteral("Processing Projector 1"));
        QCOMPARE(logged.last().first().toString(), lastLine);
        QCOMPARE(inHand.size(), 3);
        QCOMPARE(inHand.last().first().toInt(), 3);
        for (int p : {1, 2})
            for (int s : {3, 93}) {
                const bool failed = (fault == "corrupt" || fault == "nak") && p == 2 && s == 93;
                const QByteArray held = desk.port->blocks.value({p, s});
                switch (mode) {
                case TBlockRun::ReadRun:
                    QCOMPARE(desk.FileContent(p, s), failed ? FileBlock(p, s) : held);
                    break;
                case TBlockRun::WriteRun:
                    QCOMPARE(held, failed ? ProjectorBlock(p, s) : FileBlock(p, s));
                    break;
                default:
                    QCOMPARE(held, ProjectorBlock(p, s)); // nothing written
                }
            }
        // A compare puts each projector back on its source.
        if (mode == TBlockRun::CompareRun) {
            QCOMPARE(desk.port->Source(1), 93);
            QCOMPARE(desk.port->Source(2), 3);
        }
    }

    // Runs on the same line do not see each other: a second run starts with no failed block, no
    // comparison and no open block write of the first, and the first one, ended, no longer takes
    // the line's answers.
    void nextRunStartsFromNothing_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("end"); // how the first run ends: "finished" or "stopped"
        QTest::newRow("read after a failed read") << TBlockRun::ReadRun << "finished";
        QTest::newRow("write after a stopped write") << TBlockRun::WriteRun << "stopped";
        QTest::newRow("compare after a finished compare") << TBlockRun::CompareRun << "finished";
    }
    void nextRunStartsFromNothing()
    {
        QFETCH(int, mode);
        QFETCH(QString, end);
        Desk desk;
        for (int p : {1, 2})
            for (int s : {3, 93})
                desk.WriteFile(p, s, ProjectorBlock(p, s));
        desk.port->corruptBlock.insert({1, 3});

        TBlockRun first(desk.line, mode, 1, 2, desk.dir.path());
        first.Start();
        if (end == "stopped") {
            // Stopped with the block write of projector 1 source 3 still unanswered.
            for (int tick = 0; tick < 6; ++tick) {
                first.Tick();
                desk.Settle();
            }
            first.Tick(); // step 6: the block write is queued
            QVERIFY(desk.line.FrameOutstanding(desk.line.QueuedFrames));
            first.Stop();
            QCOMPARE(first.Ending, TBlockRun::End::Stopped);
            QCOMPARE(first.Outcome, "stopped at projector 1 source 3 by the operator");
        } else {
            desk.RunToEnd(first);
            QVERIFY(!first.Succeeded());
        }
        desk.port->corruptBlock.clear();
        const int firstRecords = first.SourceRecords;

        TBlockRun second(desk.line, mode, 1, 2, desk.dir.path());
        second.Start();
        QCOMPARE(desk.RunToEnd(second), 2 * TicksPerProjector);

        QVERIFY2(second.Succeeded(), qPrintable(second.Outcome));
        QCOMPARE(second.SeqFailedBlocks, 0);
        QCOMPARE(second.CompareResults.size(), mode == TBlockRun::CompareRun ? 4 : 0);
        QCOMPARE(first.SourceRecords, firstRecords);
    }

    // The ends that are not a finish: the error flag, the idle limit, a missing block file, an
    // interruption; each with its words, and the tick after the end does nothing.
    void endsBeforeTheLastProjector_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("errorFlag"); // left up

        QTest::newRow("error flag")
            << TBlockRun::ReadRun << "flag" << int(TBlockRun::End::Aborted)
            << "aborted at projector 1 source 3: the error flag was set" << true;
        QTest::newRow("idle limit")
            << TBlockRun::WriteRun << "mute" << int(TBlockRun::End::Aborted)
            << "aborted at projector 1 source 3: no answer within 30 ticks" << true;
        QTest::newRow("missing block file")
            << TBlockRun::WriteRun << "nofile" << int(TBlockRun::End::Halted)
            << "halted at projector 1 source 3: can not find file \"%1\"" << true;
        QTest::newRow("a block file that is not well-formed")
            << TBlockRun::WriteRun << "12 lines" << int(TBlockRun::End::Halted)
            << "halted at projector 1 source 3: can not use file \"%1\": not a well-formed block "
               "file (12 lines where 24 belong)"
            << true;
        QTest::newRow("interrupted")
            << TBlockRun::CompareRun << "interrupt" << int(TBlockRun::End::Interrupted)
            << "stopped at projector 1 source 3: the desk went away" << false;
    }
    void endsBeforeTheLastProjector()
    {
        QFETCH(int, mode);
        QFETCH(QString, fault);
        QFETCH(int, end);
        QFETCH(QString, outcome);
        QFETCH(bool, errorFlag);
        Desk desk;
        QString reason;
        if (fault == "mute")
            desk.port->muteSourceRecords.insert(1);
        if (fault == "12 lines")
            QVERIFY(BlockFile::Save(desk.File(1, 3),
                                    BlockFile::LinesFromBlock(FileBlock(1, 3)).mid(0, 12), reason));
        else if (fault != "nofile")
            desk.WriteFile(1, 3, FileBlock(1, 3));
        TBlockRun run(desk.line, mode, 1, 2, desk.dir.path());
        QSignalSpy ended(&run, &TBlockRun::Ended);
        run.Start();
        for (int tick = 0; tick < 3; ++tick) {
            run.Tick();
            desk.Settle();
        }
        if (fault == "flag")
            desk.line.SetErrorFlag(true);
        if (fault == "interrupt")
            run.Interrupt("the desk went away");
        desk.RunToEnd(run);
        const int step = run.SeqStep;
        run.Tick();

        QCOMPARE(ended.size(), 1);
        QCOMPARE(int(run.Ending), end);
        QCOMPARE(run.Outcome, outcome.contains("%1") ? outcome.arg(desk.File(1, 3)) : outcome);
        QCOMPARE(desk.line.ErrorFlag, errorFlag);
        QCOMPARE(run.SeqStep, step);
        QVERIFY(!run.Succeeded());
        // A halted write sent nothing of its block.
        if (end == int(TBlockRun::End::Halted))
            QCOMPARE(desk.port->blocks.value({1, 3}), ProjectorBlock(1, 3));
    }
};

QTEST_GUILESS_MAIN(TestBlockRun)
#include "test_blockrun.moc"
