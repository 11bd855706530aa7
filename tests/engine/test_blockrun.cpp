// A block program's run without any window: a line over scripted projectors 1 and 2, block files
// in a temporary directory, the run's ticks and the send ticks driven by the test. Each mode runs
// whole, cleanly and with a fault, and a second run on the same line starts from nothing. The
// run's journal on disk goes with its end, and tells of a run cut short.

#include "BlockFile.h"
#include "BlockRun.h"
#include "Line.h"
#include "RunJournal.h"
#include "ScriptedLine.h"
#include "SettledLine.h"
#include "TestFiles.h"

#include <memory>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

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
        line.StopSendTick();
        line.ChoosePort(1);
        port->SetSource(1, 93);
        port->SetSource(2, 3);
        for (int p : {1, 2})
            for (int s : {3, 93})
                port->blocks[{p, s}] = ProjectorBlock(p, s);
    }

    QString File(int p, int s) const { return BlockFile::FileName(dir.path(), p, s); }
    // The block files of projectors 1 and 2, with the blocks that blockOf gives; none where it
    // gives an empty block.
    template <class BlockOf> void WriteFiles(BlockOf blockOf) const
    {
        for (int p : {1, 2})
            for (int s : {3, 93})
                if (const QByteArray block = blockOf(p, s); !block.isEmpty())
                    WriteFile(p, s, block);
    }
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
    void Settle() { QVERIFY2(SettleLine(line, *port), "the line did not settle"); }

    // Ticks of the run, each followed by the line settling.
    void Ticks(TBlockRun& run, int count)
    {
        for (int tick = 0; tick < count; ++tick) {
            run.Tick();
            Settle();
        }
    }

    // Ends the run as end says, "stop", "interrupt" (the desk went away), "flag" (the error flag
    // raised) or by itself, and ticks it to its end.
    void End(TBlockRun& run, const QString& end)
    {
        if (end == "stop")
            run.Stop();
        else if (end == "interrupt")
            run.Interrupt("the desk went away");
        else if (end == "flag")
            line.SetErrorFlag(true);
        RunToEnd(run);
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
            << "failed: 1 block was refused by projectors 1..2"
            << "Error while writing blocks to projectors: 1 block was refused, please try "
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
        QCOMPARE(desk.line.ErrorFlag(), false);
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
            QVERIFY(desk.line.FrameOutstanding(desk.line.LastQueuedFrame()));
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
        QCOMPARE(desk.line.ErrorFlag(), errorFlag);
        QCOMPARE(run.SeqStep, step);
        QVERIFY(!run.Succeeded());
        // A halted write sent nothing of its block.
        if (end == int(TBlockRun::End::Halted))
            QCOMPARE(desk.port->blocks.value({1, 3}), ProjectorBlock(1, 3));
    }

    // A block whose data piece was acknowledged after a stray byte is not accepted: whether the
    // ACK was the projector's cannot be told. The operator clears the error flag that the stray
    // byte raised, so that the run goes on to its verdict.
    void anUnclearAcknowledgementDoesNotAcceptABlock()
    {
        Desk desk;
        desk.WriteFile(1, 3, FileBlock(1, 3));
        desk.port->strayBeforeDataAck.insert({1, 3});
        TBlockRun run(desk.line, TBlockRun::WriteRun, 1, 1, desk.dir.path());
        QSignalSpy settled(&run, &TBlockRun::BlockSettled);
        QSignalSpy logged(&run, &TBlockRun::Logged);
        run.Start();
        for (int tick = 0; tick < 7; ++tick) { // up to step 6, the block write
            run.Tick();
            desk.Settle();
        }
        QVERIFY(desk.line.ErrorFlag());
        desk.line.SetErrorFlag(false);
        run.Tick(); // step 7

        QCOMPARE(settled.size(), 1);
        QCOMPARE(settled[0],
                 QVariantList({1, 3, QVariant::fromValue(TBlockRun::BlockFate::NotAccepted)}));
        QCOMPARE(logged.last().first().toString(),
                 QStringLiteral("ERROR, block not accepted by Projector 1 Source 3"));
    }

    // A run whose frames cannot reach the line aborts at its next tick, naming why, instead of
    // waiting for its idle limit: no port chosen, a port closed by a new choice or lost while an
    // answer was awaited.
    void endsAtOnceWhenItsFramesCannotGoOut_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("cause");
        QTest::newRow("no port chosen") << "none" << "no port chosen";
        QTest::newRow("NONE chosen while an acknowledgement is awaited")
            << "closed" << "port closed while an answer was awaited: no port chosen";
        QTest::newRow("the adapter pulled out while an acknowledgement is awaited")
            << "lost" << "PORT LOST: Input/output error";
    }
    void endsAtOnceWhenItsFramesCannotGoOut()
    {
        QFETCH(QString, how);
        QFETCH(QString, cause);
        Desk desk;
        if (how == "none")
            desk.line.ChoosePort(0);
        TBlockRun run(desk.line, TBlockRun::ReadRun, 1, 2, desk.dir.path());
        run.Start();
        run.Tick(); // step 0
        run.Tick(); // step 1: the digit key of source 3 is queued
        if (how == "closed") {
            desk.line.ChoosePort(0); // closes the port
        } else if (how == "lost") {
            desk.port->PullOut(QStringLiteral("Input/output error"));
        }

        QCOMPARE(desk.RunToEnd(run), 1);
        QCOMPARE(run.Ending, TBlockRun::End::Aborted);
        QCOMPARE(run.Outcome, "aborted at projector 1 source 3: " + cause);
    }

    // Step 7 of a read run or a compare waits for a block answer on its way, as long as the line
    // waits for it: the block read not yet acknowledged, or acknowledged with its answer to
    // follow. It does not wait for a block rejected by its checksum, nor past its wait after the
    // acknowledgement.
    void blockOnItsWayIsWaitedFor_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("late"); // what has come by step 7
        QTest::addColumn<QString>("result"); // of the block of projector 1 source 3

        for (const int mode : {TBlockRun::ReadRun, TBlockRun::CompareRun}) {
            const bool read = mode == TBlockRun::ReadRun;
            const char* name = read ? "read" : "compare";
            const QString kept = read ? "kept" : "equal";
            QTest::addRow("%s, nothing yet", name) << mode << "nothing" << kept;
            QTest::addRow("%s, the acknowledgement only", name) << mode << "ack" << kept;
            QTest::addRow("%s, the acknowledgement, then a block failing its sum", name)
                << mode << "ack, corrupt" << "none";
            QTest::addRow("%s, the acknowledgement, no wait after it", name)
                << mode << "ack, no wait" << "none";
        }
    }
    void blockOnItsWayIsWaitedFor()
    {
        QFETCH(int, mode);
        QFETCH(QString, late);
        QFETCH(QString, result);
        Desk desk;
        desk.WriteFiles(mode == TBlockRun::ReadRun ? FileBlock : ProjectorBlock);
        if (late != "nothing")
            desk.port->splitAfterAcknowledgement = true;
        if (late == "ack, corrupt")
            desk.port->corruptBlock.insert({1, 3});
        TBlockRun run(desk.line, mode, 1, 2, desk.dir.path());
        if (late == "ack, no wait")
            run.BlockAnswerWaitMs = 0;
        QSignalSpy logged(&run, &TBlockRun::Logged);
        run.Start();
        // Up to step 6 of projector 1 source 3, which asks for the block.
        for (int tick = 0; tick < 7; ++tick) {
            run.Tick();
            if (tick < 6)
                desk.Settle();
        }
        QCOMPARE(run.SeqStep, 7);
        if (late != "nothing")
            desk.port->Deliver(); // up to the acknowledgement of the block read
        run.Tick(); // step 7
        const bool waits = result != "none" || late == "ack, corrupt";
        QCOMPARE(run.SeqStep, waits ? 7 : 1);
        desk.Settle();
        desk.RunToEnd(run);

        const bool compare = mode == TBlockRun::CompareRun;
        QCOMPARE(run.Ending, TBlockRun::End::Finished);
        QCOMPARE(run.Succeeded(), result != "none");
        if (compare) {
            QCOMPARE(run.CompareResults.first().outcome, result == "none"
                                                             ? TBlockComparison::Outcome::NoBlock
                                                             : TBlockComparison::Outcome::Equal);
        } else {
            QCOMPARE(logged.contains(QList<QVariant>{"Block written to \"" + desk.File(1, 3) +
                                                     "\""}),
                     result == "kept");
            QCOMPARE(desk.FileContent(1, 3), result == "kept" ? ProjectorBlock(1, 3)
                                                               : FileBlock(1, 3));
        }
    }

    // A refusal is named as soon as it is known: a projector that refuses its source selection
    // ends the run at the step that would wait for its record, not at the idle limit, and a run
    // that the line's time-out ends after a refused block write names the refusal first.
    void refusalIsNamedAtOnce_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("fault"); // "refusing" or "head refused"
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("report");

        const QString keys = "projector 1 refused Set Source 3 (NAK)";
        QTest::newRow("write, every frame refused")
            << TBlockRun::WriteRun << "refusing" << 7 << "aborted at projector 1 source 3: " + keys
            << "Error while writing blocks to projectors: " + keys + ", please try again!";
        QTest::newRow("read, every frame refused")
            << TBlockRun::ReadRun << "refusing" << 7 << "aborted at projector 1 source 3: " + keys
            << "Error while reading blocks from projectors: " + keys + ", please try again!";
        const QString record = "projector 1 refused Read Source (NAK)";
        QTest::newRow("compare, every frame refused")
            << TBlockRun::CompareRun << "refusing" << 2
            << "aborted at projector 1 source 3: " + record
            << "Error while comparing the blocks of the projectors with the block files: " +
                   record + ", please try again!";
        const QString head = "projector 1 refused the block of source 3 (NAK)";
        QTest::newRow("write, the head refused and its data left unanswered")
            << TBlockRun::WriteRun << "head refused" << 8
            << "aborted at projector 1 source 3: " + head +
                   "; then no acknowledgement came (TIMEOUT)"
            << "Error while writing blocks to projectors: " + head + ", please try again!";
    }
    void refusalIsNamedAtOnce()
    {
        QFETCH(int, mode);
        QFETCH(QString, fault);
        QFETCH(int, ticks);
        QFETCH(QString, outcome);
        QFETCH(QString, report);
        Desk desk;
        desk.WriteFiles(ProjectorBlock);
        if (fault == "refusing")
            desk.port->refusingProjectors.insert(1);
        else
            desk.port->rejectWriteHeadOnly.insert({1, 3});
        TBlockRun run(desk.line, mode, 1, 2, desk.dir.path());
        QSignalSpy logged(&run, &TBlockRun::Logged);
        run.Start();
        int taken = 0;
        while (run.Running() && taken < 100) {
            run.Tick();
            desk.Settle();
            // The line's time-out for an acknowledgement that does not come.
            for (int tick = 0; tick < TLine::TimeoutResetTicks && desk.line.AwaitedAnswers() > 0;
                 ++tick)
                desk.line.TimerSendTimer();
            ++taken;
        }

        QCOMPARE(taken, ticks);
        QCOMPARE(run.Ending, TBlockRun::End::Aborted);
        QCOMPARE(run.Outcome, outcome);
        QCOMPARE(run.Report, report);
        if (fault == "refusing") {
            const QString first = mode == TBlockRun::CompareRun ? "ERROR, Projector 1 refused Read "
                                                                  "Source (NAK)"
                                                                : "ERROR, Projector 1 refused Set "
                                                                  "Source 3 (NAK)";
            QVERIFY(logged.contains(QList<QVariant>{first}));
        }
        QVERIFY(!logged.contains(QList<QVariant>{"TIMEOUT!"}));
    }

    // Every end but a finish closes the log with a line that says where the run stood: the
    // projector and source in hand, the projector done with when step 13 has taken the next one
    // in hand, or nothing addressed yet.
    void closingLineNamesWhereTheRunStood_data()
    {
        QTest::addColumn<int>("ticks");  // before the end
        QTest::addColumn<QString>("end"); // "stop", "interrupt", "flag" or "halt"
        QTest::addColumn<QString>("closingLine");
        QTest::addColumn<QString>("outcome");

        QTest::newRow("stopped before the first step")
            << 0 << "stop" << "Stopped before projector 1 by the operator"
            << "stopped before projector 1 by the operator";
        QTest::newRow("stopped on source 93")
            << 10 << "stop" << "Stopped at projector 1 source 93 by the operator"
            << "stopped at projector 1 source 93 by the operator";
        QTest::newRow("interrupted after source 93")
            << 15 << "interrupt" << "Interrupted at projector 1 after source 93: the desk went away"
            << "stopped at projector 1 after source 93: the desk went away";
        QTest::newRow("interrupted once step 13 took projector 2 in hand")
            << TicksPerProjector << "interrupt"
            << "Interrupted after projector 1: the desk went away"
            << "stopped after projector 1: the desk went away";
        QTest::newRow("aborted once step 13 took projector 2 in hand")
            << TicksPerProjector << "flag" << "Aborted after projector 1: the error flag was set"
            << "aborted after projector 1: the error flag was set";
        QTest::newRow("halted by a missing file")
            << 0 << "halt" << "Halted at projector 1 source 93: can not find file \"%1\""
            << "halted at projector 1 source 93: can not find file \"%1\"";
    }
    void closingLineNamesWhereTheRunStood()
    {
        QFETCH(int, ticks);
        QFETCH(QString, end);
        QFETCH(QString, closingLine);
        QFETCH(QString, outcome);
        Desk desk;
        desk.WriteFiles(
            [&](int p, int s) { return end != "halt" || s == 3 ? FileBlock(p, s) : QByteArray(); });
        TBlockRun run(desk.line, TBlockRun::WriteRun, 1, 2, desk.dir.path());
        QSignalSpy logged(&run, &TBlockRun::Logged);
        run.Start();
        desk.Ticks(run, ticks);
        desk.End(run, end);

        QVERIFY(!run.Running());
        const QString file = desk.File(1, 93);
        QVERIFY(!logged.isEmpty());
        QCOMPARE(logged.last().first().toString(),
                 closingLine.contains("%1") ? closingLine.arg(file) : closingLine);
        QCOMPARE(run.Outcome, outcome.contains("%1") ? outcome.arg(file) : outcome);
    }

    // A run cut short, its program gone without its end (killed, the power lost), leaves its
    // journal: it tells what ran, where it stood, and what became of its blocks, and it goes once
    // it has been told.
    void journalOfARunCutShort_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("told"); // after "it stood "; %1 the block directory

        QTest::newRow("write, before the first tick")
            << TBlockRun::WriteRun << 0
            << "(writing from \"%1\", projectors 1..2), %2; it stood before projector 1. No "
               "block was written.";
        QTest::newRow("write, a block on the line")
            << TBlockRun::WriteRun << 7
            << "(writing from \"%1\", projectors 1..2), %2; it stood at projector 1 source 3. No "
               "block was written. The block of projector 1 source 3 was being written: the "
               "projector may not have it.";
        QTest::newRow("write, one block written")
            << TBlockRun::WriteRun << 8
            << "(writing from \"%1\", projectors 1..2), %2; it stood at projector 1 source 93. "
               "Written: projector 1 source 3.";
        QTest::newRow("read, projector 1 done")
            << TBlockRun::ReadRun << TicksPerProjector + 8
            << "(reading into \"%1\", projectors 1..2), %2; it stood at projector 2 source 93. "
               "Read: projector 1 sources 3 and 93, projector 2 source 3.";
        QTest::newRow("compare, projector 1 done")
            << TBlockRun::CompareRun << TicksPerProjector
            << "(comparing with \"%1\", projectors 1..2), %2; it stood after projector 1. "
               "Compared: projector 1 sources 3 and 93.";
    }
    void journalOfARunCutShort()
    {
        QFETCH(int, mode);
        QFETCH(int, ticks);
        QFETCH(QString, told);
        Desk desk;
        desk.WriteFiles(ProjectorBlock);
        const QString file = desk.dir.filePath("journal.json");
        auto run = std::make_unique<TBlockRun>(desk.line, mode, 1, 2, desk.dir.path());
        auto journal = std::make_unique<TRunJournal>(file);
        journal->Follow(*run);
        run->Start();
        desk.Ticks(*run, ticks);
        // The program goes away: nothing ends the run.
        journal.reset();
        run.reset();

        const QJsonObject entry = QJsonDocument::fromJson(ReadAll(file)).object();
        const QString start = QStringLiteral("started %1 by test_blockrun (process %2)")
                                  .arg(entry.value("started").toString())
                                  .arg(QCoreApplication::applicationPid());
        QCOMPARE(TRunJournal::TakeLeftOver(file),
                 "The last block program was cut short: " + TBlockRun::ModeName(mode) + ' ' +
                     told.arg(QDir::toNativeSeparators(desk.dir.path()), start));
        QVERIFY(!QFile::exists(file));
        QCOMPARE(TRunJournal::TakeLeftOver(file), QString());
    }

    // The journal is there while the run runs and goes with every end the program sees.
    void journalGoesWithTheEndOfTheRun_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("finished") << "finish";
        QTest::newRow("stopped") << "stop";
        QTest::newRow("interrupted") << "interrupt";
        QTest::newRow("aborted") << "flag";
        QTest::newRow("halted") << "halt";
    }
    void journalGoesWithTheEndOfTheRun()
    {
        QFETCH(QString, end);
        Desk desk;
        desk.WriteFiles(
            [&](int p, int s) { return end != "halt" || p == 1 ? FileBlock(p, s) : QByteArray(); });
        const QString file = desk.dir.filePath("journal.json");
        TBlockRun run(desk.line, TBlockRun::WriteRun, 1, 2, desk.dir.path());
        TRunJournal journal(file);
        QSignalSpy failed(&journal, &TRunJournal::WriteFailed);
        journal.Follow(run);
        run.Start();
        desk.Ticks(run, 3);
        QVERIFY(QFile::exists(file));
        desk.End(run, end);

        QVERIFY(!run.Running());
        QVERIFY(!QFile::exists(file));
        QCOMPARE(failed.size(), 0);
    }

    // Only a regular file is read as a journal, and no more than a journal can hold: a file too
    // large or not a journal still says that the last run was cut short; a FIFO or a folder in
    // the journal's place is left alone, and does not hold the program up.
    void onlyAJournalIsRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("told"); // its start; empty: nothing told
        QTest::addColumn<bool>("removed");
        QTest::newRow("none") << "none" << QString() << true;
        QTest::newRow("too large") << "large" << "The last block program was cut short: its "
                                                 "journal %1 is larger than a journal is."
                                   << true;
        QTest::newRow("not a journal") << "garbage" << "The last block program was cut short: its "
                                                       "journal %1 cannot be read ("
                                       << true;
        QTest::newRow("a folder") << "folder" << QString() << false;
#ifdef Q_OS_UNIX
        QTest::newRow("a FIFO") << "fifo" << QString() << false;
#endif
    }
    void onlyAJournalIsRead()
    {
        QFETCH(QString, kind);
        QFETCH(QString, told);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        const QString file = dir.filePath("journal.json");
        if (kind == "large")
            WriteFile(file, QByteArray(16 * TRunJournal::MostBytesRead, '{'));
        else if (kind == "garbage")
            WriteFile(file, "Projector 1 Source 3\n");
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(file));
#ifdef Q_OS_UNIX
        else if (kind == "fifo")
            QCOMPARE(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
#endif
        const QString text = TRunJournal::TakeLeftOver(file);
        if (told.isEmpty())
            QCOMPARE(text, QString());
        else
            QVERIFY2(text.startsWith(told.arg(QDir::toNativeSeparators(file))), qPrintable(text));
        QCOMPARE(QFileInfo::exists(file), !removed && kind != "none");
    }
};

QTEST_GUILESS_MAIN(TestBlockRun)
#include "test_blockrun.moc"
