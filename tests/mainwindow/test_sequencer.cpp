// The block sequencer: read runs and write runs over scripted projectors, with the sequencer's
// ticks and the send ticks driven by the test; the aborts, the halt, the failure reports.

#include "BlockFile.h"
#include "BlockFileText.h"
#include "BlockWindow.h"
#include "ConfigHome.h"
#include "FileSizeLimit.h"
#include "TestFiles.h"
#include "UBarco.h"

#include <optional>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace
{

constexpr int Read = 1;
constexpr int Write = 2;
constexpr int TicksPerProjector = 21;

const QString ReadError = "Error while reading blocks from projectors, please try again!";
const QString WriteError = "Error while writing blocks to projectors, please try again!";
const QString ReadSuccess = "All projectors successfully readed!";
const QString WriteSuccess = "All projectors successfully updated!";

QString Quoted(const QString& text)
{
    return '"' + text + '"';
}

// A window on scripted projectors 1 and 2, each keeping its own blocks, with a block directory.
struct Sequencer : BlockWindow {
    QTemporaryDir dir;

    // The window of a program started with these arguments, keeping the run journal given; both
    // fast setup sets are the directory.
    explicit Sequencer(const QStringList& arguments = {}, const QString& runJournal = {})
        : BlockWindow(arguments, runJournal)
    {
        form.SetFirstProjector(1);
        form.SetLastProjector(2);
        form.EditBlockDir->SetPath(dir.path());
        form.EditPath31->SetPath(dir.path());
        form.EditPath232->SetPath(dir.path());
        for (int p : {1, 2})
            for (int s : {3, 93})
                line->blocks[{p, s}] = ScriptedLine::Block(p * 100 + s);
    }

    QString File(int p, int s) const { return BlockFile::FileName(dir.path(), p, s); }

    // The block files that a write run sends: blocks unlike the projectors' own.
    QByteArray FileBlock(int p, int s) const { return ScriptedLine::Block(p * 1000 + s); }
    void WriteFiles()
    {
        for (int p : {1, 2})
            for (int s : {3, 93})
                WriteFile(File(p, s), BlockFileText(FileBlock(p, s)));
    }

    void Start(int mode)
    {
        if (mode == Read)
            form.ButtonReadAllClick();
        else
            form.ButtonWriteAllClick();
    }

    // Ticks until the next tick would take the given step for the given source.
    void TickUntil(int projector, int source, int step)
    {
        for (int i = 0; i < 100; ++i) {
            if (form.Run->SeqProjector == projector && form.Run->SeqSource == source &&
                form.Run->SeqStep == step)
                return;
            SeqTick();
        }
        QFAIL("the sequencer did not reach the step");
    }

    // Takes step 6 of the projector and source and then step 7 with the answers to the block
    // write still held, as from a projector that stores its block before it acknowledges; then
    // the line settles.
    void AcknowledgeAfterStep7(int projector, int source)
    {
        TickUntil(projector, source, 6);
        form.TimerBlocksTimer(); // step 6: the head goes out
        QVERIFY(form.Line->FrameOutstanding(form.Line->LastQueuedFrame()));
        form.TimerBlocksTimer(); // step 7: neither piece has been answered
        QVERIFY(SeqLogLines().first().startsWith("Block readed from ")); // step 7 logged nothing
        Settle();
    }

    // The lines that one projector's cycle logs, oldest first.
    QStringList Cycle(int mode, int p) const
    {
        QStringList lines{QString("Processing Projector %1").arg(p)};
        for (int s : {3, 93}) {
            lines << QString("Set Source %1").arg(s) << "Read Source";
            if (mode == Read)
                lines << "Source readed"
                      << "Block written to " + Quoted(File(p, s));
            else
                lines << "Block readed from " + Quoted(File(p, s)) + ", writting to Projector"
                      << "Block transfered";
        }
        return lines << "Set Source 3"
                     << "Read Source";
    }
};

QStringList NewestFirst(QStringList lines)
{
    std::reverse(lines.begin(), lines.end());
    return lines;
}

} // namespace

class TestSequencer : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;

private slots:
    void readRunOverTwoProjectors()
    {
        Sequencer w;
        LineView::SetLines(w.form.MemoLogFast, {"earlier"});
        LineView::SetLines(w.form.MemoLogBlocks, {"old"});
        w.form.ButtonReadAllClick();

        QCOMPARE(w.SeqLogLines(), QStringList{"Reading all Blocks to " + w.dir.path()});
        QCOMPARE(w.form.ButtonStopPrg->isEnabled(), true);
        QCOMPARE(w.RunToEnd(), 2 * TicksPerProjector);

        const QStringList run = w.Cycle(Read, 1) + w.Cycle(Read, 2) + QStringList{"Finished"};
        QCOMPARE(w.SeqLogLines(),
                 NewestFirst(run) + QStringList{"Reading all Blocks to " + w.dir.path()});
        QCOMPARE(w.FastLogLines(), NewestFirst(run) + QStringList{"earlier"});
        for (int p : {1, 2})
            for (int s : {3, 93}) {
                QFile file(w.File(p, s));
                QVERIFY(file.open(QIODevice::ReadOnly));
                QCOMPARE(file.readAll(),
                         BlockFileText(w.line->blocks.value(ScriptedLine::Key(p, s))));
            }
        QCOMPARE(QDir(w.dir.path()).entryList(QDir::Files).size(), 4);
        // The block reads carry the parameters of the source record before them.
        QVERIFY(w.line->written.contains(UBarco::BuildCommand(
            2, 0x72, ScriptedLine::Dat1(2), ScriptedLine::Dat2, 93, ScriptedLine::Dat4)));
        QCOMPARE(w.BoxTexts(), QStringList{ReadSuccess});
        QCOMPARE(w.boxes[0].kind, TMessageKind::Information);
        QCOMPARE(w.form.LabelBlockPrg->text(),
                 QStringLiteral("Projector:3 Source:3 Progress:0 Mode:1 Idle:0"));
        QCOMPARE(w.form.ProgressBar1->value(), 140);
        QCOMPARE(w.form.CurrentProjector, 3);
        QCOMPARE(w.form.ButtonStopPrg->isEnabled(), false);
        QCOMPARE(w.form.Line->ErrorFlag(), false);
    }

    void writeRunOverTwoProjectors()
    {
        Sequencer w;
        w.WriteFiles();
        w.form.ButtonWriteAllClick();

        QCOMPARE(w.questions, QStringList{"Are you sure to write all blocks to the projectors ?"});
        QCOMPARE(w.SeqLogLines(), QStringList{"Writing all Blocks from " + w.dir.path()});
        QCOMPARE(w.RunToEnd(), 2 * TicksPerProjector);

        const QStringList run = w.Cycle(Write, 1) + w.Cycle(Write, 2) + QStringList{"Finished"};
        QCOMPARE(w.SeqLogLines(),
                 NewestFirst(run) + QStringList{"Writing all Blocks from " + w.dir.path()});
        for (int p : {1, 2})
            for (int s : {3, 93})
                QCOMPARE(w.line->blocks.value(ScriptedLine::Key(p, s)), w.FileBlock(p, s));
        QCOMPARE(w.BoxTexts(), QStringList{WriteSuccess});
        QCOMPARE(w.form.CurrentProjector, 3);
    }

    void declinedWriteRunChangesNothing()
    {
        Sequencer w;
        w.answerYes = false;
        LineView::SetLines(w.form.MemoLogBlocks, {"old"});
        w.form.ButtonWriteAllClick();

        QCOMPARE(w.questions.size(), 1);
        QCOMPARE(w.SeqLogLines(), QStringList{"old"});
        QCOMPARE(w.form.TimerBlocks->isActive(), false);
        QVERIFY(!w.form.Run);
    }

    // Started with a switch, a write run that succeeds closes the window without a box, and the
    // program's exit status says so.
    void commandLineWriteRunClosesTheWindow_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("/V3") << "/V3";
        QTest::newRow("/V2") << "/V2";
    }
    void commandLineWriteRunClosesTheWindow()
    {
        QFETCH(QString, argument);
        Sequencer w({argument});
        w.WriteFiles();
        w.form.show();
        w.form.TimerStartupTimer();
        QVERIFY(w.form.Unattended);
        QCOMPARE(w.form.ExitStatus(), 1); // until the run has succeeded
        w.RunToEnd();

        QVERIFY(w.questions.isEmpty());
        QVERIFY(w.boxes.isEmpty());
        QCOMPARE(w.form.isVisible(), false);
        QCOMPARE(w.SeqLogLines().first(), QStringLiteral("Finished"));
        QCOMPARE(w.form.ExitStatus(), 0);
    }

    // A block that did not arrive by step 7 leaves no file and makes the run end in an error;
    // one still on its way then is waited for and kept.
    void missingBlockInReadRun_data()
    {
        QTest::addColumn<bool>("late"); // false: rejected by its checksum
        QTest::newRow("rejected by its checksum") << false;
        QTest::newRow("arrives after step 7") << true;
    }
    void missingBlockInReadRun()
    {
        QFETCH(bool, late);
        Sequencer w;
        if (!late)
            w.line->corruptBlock.insert({1, 93});
        w.form.ButtonReadAllClick();
        if (late) {
            w.TickUntil(1, 93, 6);
            w.form.TimerBlocksTimer(); // step 6: the block is asked for
            w.form.TimerBlocksTimer(); // step 7: it has not come yet
            QCOMPARE(w.form.Run->SeqStep, 7);
            w.Settle();
        }
        w.RunToEnd();

        if (late) {
            QVERIFY(w.SeqLogLines().contains("Block written to " + Quoted(w.File(1, 93))));
            QCOMPARE(w.BoxTexts(), QStringList{ReadSuccess});
            return;
        }
        const QString missing = "ERROR, no block received from Projector 1 Source 93";
        QVERIFY(w.SeqLogLines().contains(missing));
        QVERIFY(!w.SeqLogLines().contains("Block written to " + Quoted(w.File(1, 93))));
        QCOMPARE(w.SeqLogLines().first(), QStringLiteral("Finished"));
        QCOMPARE(QFile::exists(w.File(1, 93)), false);
        for (const auto& [p, s] : {std::pair{1, 3}, {2, 3}, {2, 93}})
            QVERIFY(QFile::exists(w.File(p, s)));
        QCOMPARE(w.BoxTexts(), QStringList{"Error while reading blocks from projectors: 1 block "
                                           "was not received, please try again!"});
        QCOMPARE(w.boxes[0].kind, TMessageKind::Error);
    }

    // A block write refused with NAK, on either piece, makes the run end in an error; a run
    // started with a switch neither closes the window nor stays unattended, and exits with 1.
    void refusedBlocksInWriteRun_data()
    {
        QTest::addColumn<bool>("head"); // the head is refused, else the block data
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("NAK for the data") << false << QStringList{};
        QTest::newRow("NAK for the data, /V3") << false << QStringList{"/V3"};
        QTest::newRow("NAK for the head") << true << QStringList{};
        QTest::newRow("NAK for the head, /V3") << true << QStringList{"/V3"};
    }
    void refusedBlocksInWriteRun()
    {
        QFETCH(bool, head);
        QFETCH(QStringList, arguments);
        Sequencer w(arguments);
        w.WriteFiles();
        w.form.show();
        for (const ScriptedLine::Key& key : {ScriptedLine::Key(1, 93), ScriptedLine::Key(2, 3)})
            (head ? w.line->rejectWriteHead : w.line->rejectWrite).insert(key);
        if (arguments.isEmpty())
            w.form.ButtonWriteAllClick();
        else
            w.form.TimerStartupTimer();
        w.RunToEnd();

        const QStringList log = w.SeqLogLines();
        QVERIFY(log.contains("ERROR, block refused by Projector 1 Source 93 (NAK)"));
        QVERIFY(log.contains("ERROR, block refused by Projector 2 Source 3 (NAK)"));
        QCOMPARE(log.count("Block transfered"), 2);
        QCOMPARE(log.first(), QStringLiteral("Finished"));
        QCOMPARE(w.BoxTexts(), QStringList{"Error while writing blocks to projectors: 2 blocks "
                                           "were refused, please try again!"});
        QCOMPARE(w.boxes[0].kind, TMessageKind::Error);
        QCOMPARE(w.line->blocks.value(ScriptedLine::Key(1, 93)), ScriptedLine::Block(193));
        QCOMPARE(w.form.isVisible(), true);
        QCOMPARE(w.form.Unattended, false);
        QCOMPARE(w.form.TimerBlocks->isActive(), false);
        QCOMPARE(w.form.ExitStatus(), arguments.isEmpty() ? 0 : 1);
    }

    // A projector that acknowledges a block after step 7 has accepted it, whenever the answer
    // comes. When the run reaches its end with an answer still awaited, its verdict waits for it.
    void lateAcknowledgement_data()
    {
        QTest::addColumn<bool>("atTheEnd"); // the range is lowered to end the run meanwhile
        QTest::addColumn<bool>("refused");  // the late answer to the data is a NAK
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("after step 7") << false << false << QStringList{};
        QTest::newRow("after step 7, /V3") << false << false << QStringList{"/V3"};
        QTest::newRow("after the last step") << true << false << QStringList{};
        QTest::newRow("after the last step, /V3") << true << false << QStringList{"/V3"};
        QTest::newRow("NAK after the last step, /V3") << true << true << QStringList{"/V3"};
    }
    void lateAcknowledgement()
    {
        QFETCH(bool, atTheEnd);
        QFETCH(bool, refused);
        QFETCH(QStringList, arguments);
        Sequencer w(arguments);
        w.WriteFiles();
        w.form.show();
        const int late = atTheEnd ? 2 : 1; // the projector whose source-93 block is late
        if (refused)
            w.line->rejectWrite.insert({late, 93});
        if (arguments.isEmpty())
            w.form.ButtonWriteAllClick();
        else
            w.form.TimerStartupTimer();
        if (atTheEnd) {
            w.TickUntil(late, 93, 6);
            w.form.TimerBlocksTimer(); // step 6
            w.form.SetLastProjector(1);
            w.form.TimerBlocksTimer(); // step 7, then the end of the range
            w.form.TimerBlocksTimer(); // no step while the verdict waits
            QVERIFY(w.form.TimerBlocks->isActive());
            QVERIFY(w.SeqLogLines().first().startsWith("Block readed from "));
            QVERIFY(w.boxes.isEmpty());
            QCOMPARE(w.form.isVisible(), true);
            w.Settle();
        } else {
            w.AcknowledgeAfterStep7(late, 93);
        }
        w.RunToEnd();

        const QStringList log = w.SeqLogLines();
        QCOMPARE(log.first(), QStringLiteral("Finished"));
        QCOMPARE(
            log.contains(QString("ERROR, block refused by Projector %1 Source 93 (NAK)").arg(late)),
            refused);
        QCOMPARE(log.contains(QString("Block transfered to Projector %1 Source 93 (late "
                                      "acknowledgement)")
                                  .arg(late)),
                 !refused);
        QCOMPARE(log.count("Block transfered"), 3);
        if (!refused)
            QCOMPARE(w.line->blocks.value(ScriptedLine::Key(late, 93)), w.FileBlock(late, 93));
        QCOMPARE(w.form.TimerBlocks->isActive(), false);
        const bool closes = !refused && !arguments.isEmpty();
        QCOMPARE(w.form.isVisible(), !closes);
        if (refused)
            QCOMPARE(w.BoxTexts(), QStringList{"Error while writing blocks to projectors: 1 block "
                                               "was refused, please try again!"});
        else
            QCOMPARE(w.BoxTexts(), closes ? QStringList{} : QStringList{WriteSuccess});
        QCOMPARE(w.form.ExitStatus(), refused ? 1 : 0);
    }

    // A block write whose answer can no longer come, because the link timed out waiting for it,
    // is not accepted; the time-out's error flag aborts the run.
    void blockWriteTimedOutAfterStep7()
    {
        Sequencer w;
        w.WriteFiles();
        w.form.ButtonWriteAllClick();
        w.TickUntil(1, 93, 6);
        w.form.TimerBlocksTimer(); // step 6
        w.form.TimerBlocksTimer(); // step 7: open
        for (int tick = 0; tick < TLine::TimeoutResetTicks; ++tick)
            w.form.Line->TimerSendTimer();
        QCOMPARE(w.form.Line->ErrorFlag(), true);
        w.SeqTick();

        QCOMPARE(w.SeqLogLines().mid(0, 3),
                 QStringList({"Aborted at projector 1 after source 93: no acknowledgement came "
                              "(TIMEOUT)",
                              "ERRORFLAG set, program aborted!",
                              "ERROR, block not accepted by Projector 1 Source 93"}));
        QCOMPARE(w.BoxTexts(), QStringList{WriteError});
    }

    void idleLimitAborts_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("unattended");
        QTest::addColumn<QString>("box");
        QTest::newRow("read") << Read << false << ReadError;
        QTest::newRow("write") << Write << false << WriteError;
        QTest::newRow("write, unattended") << Write << true << WriteError;
    }
    void idleLimitAborts()
    {
        QFETCH(int, mode);
        QFETCH(bool, unattended);
        QFETCH(QString, box);
        Sequencer w;
        w.WriteFiles();
        w.line->muteSourceRecords.insert(1); // step 6 waits for a source record for ever
        w.form.SetUnattended(unattended);
        w.Start(mode);

        QCOMPARE(w.RunToEnd(), 31);

        QCOMPARE(w.SeqLogLines().mid(0, 4),
                 QStringList({"Aborted at projector 1 source 3: no answer within 30 ticks",
                              "ERRORFLAG set, program aborted!", "TIMEOUT!", "Read Source"}));
        QCOMPARE(w.FastLogLines().mid(0, 2), w.SeqLogLines().mid(0, 2));
        QCOMPARE(w.BoxTexts(), QStringList{box});
        QCOMPARE(w.boxes[0].kind, TMessageKind::Error);
        QCOMPARE(w.form.Line->ErrorFlag(), true);
        QCOMPARE(w.form.CheckBoxErrorFlag->isChecked(), true);
        QCOMPARE(w.form.Unattended, false);
        QCOMPARE(w.form.ButtonStopPrg->isEnabled(), false);
        QCOMPARE(w.form.LabelBlockPrg->text(),
                 QString("Projector:1 Source:3 Progress:6 Mode:%1 Idle:31").arg(mode));
    }

    // With no port chosen (none, or a number from the settings that is no port) no frame goes
    // out: the run that aborts names that as its cause, not a silent projector.
    void noPortChosenIsTheCause_data()
    {
        QTest::addColumn<int>("comPort");
        QTest::newRow("none") << 0;
        QTest::newRow("20") << 20;
        QTest::newRow("-1") << -1;
    }
    void noPortChosenIsTheCause()
    {
        QFETCH(int, comPort);
        Sequencer w;
        w.WriteFiles();
        w.form.SetComPortIndex(comPort);
        w.Start(Write);
        w.RunToEnd();

        QCOMPARE(w.form.Run->Outcome,
                 QStringLiteral("aborted at projector 1 source 3: no port chosen"));
        QVERIFY(w.line->written.isEmpty());
    }

    void errorFlagTickedByTheOperatorAborts()
    {
        Sequencer w;
        w.form.ButtonReadAllClick();
        for (int i = 0; i < 3; ++i)
            w.SeqTick();
        w.form.CheckBoxErrorFlag->click();
        QCOMPARE(w.form.Line->ErrorFlag(), true);
        w.SeqTick();

        QCOMPARE(w.SeqLogLines().mid(0, 2),
                 QStringList({"Aborted at projector 1 source 3: the error flag was set",
                              "ERRORFLAG set, program aborted!"}));
        QVERIFY(!w.SeqLogLines().contains("TIMEOUT!"));
        QCOMPARE(w.BoxTexts(), QStringList{ReadError});
        QCOMPARE(w.form.TimerBlocks->isActive(), false);
    }

    // "NONE" chosen while a frame of "Read all sources" awaits its acknowledgement: the run
    // aborts at its next tick, naming the closed port, instead of at a time-out or its idle limit.
    void portClosedDuringARunAbortsAtTheNextTick()
    {
        Sequencer w;
        w.form.ButtonReadAllClick();
        w.SeqTick();               // step 0
        w.form.TimerBlocksTimer(); // step 1: the digit key goes out, its answer held
        QCOMPARE(w.form.Line->AwaitedAnswers(), 1);
        w.form.ComboBoxComPort->setCurrentIndex(0);

        QCOMPARE(w.RunToEnd(), 1);
        QCOMPARE(w.form.Run->Ending, TBlockRun::End::Aborted);
        QCOMPARE(w.form.Run->Outcome,
                 QStringLiteral("aborted at projector 1 source 3: port closed while an answer was "
                                "awaited: no port chosen"));
        QCOMPARE(w.SeqLogLines().mid(0, 2),
                 QStringList({"Aborted at projector 1 source 3: port closed while an answer was "
                              "awaited: no port chosen",
                              "ERRORFLAG set, program aborted!"}));
        QCOMPARE(w.BoxTexts(), QStringList{ReadError});
    }

    void startClearsTheErrorFlag()
    {
        Sequencer w;
        w.form.Line->SetErrorFlag(true);
        w.form.ButtonReadAllClick();
        QCOMPARE(w.form.Line->ErrorFlag(), false);
        QCOMPARE(w.form.CheckBoxErrorFlag->isChecked(), false);
    }

    // A block file that is missing, or that is there but no block file, halts the run before
    // anything of it is sent.
    void missingFileHaltsTheWriteRun_data()
    {
        QTest::addColumn<bool>("unattended");
        QTest::addColumn<QString>("file"); // what stands in the place of the file
        QTest::addColumn<QString>("trouble");
        for (const bool unattended : {false, true}) {
            const char* const use = unattended ? "unattended" : "attended";
            QTest::addRow("%s, missing", use) << unattended << "missing"
                                              << "can not find file %1";
            QTest::addRow("%s, 5 lines", use)
                << unattended << "5 lines"
                << "can not use file %1: not a well-formed block file (5 lines where 24 belong)";
            QTest::addRow("%s, a FIFO", use) << unattended << "fifo"
                                             << "can not use file %1: not a regular file";
        }
        QTest::newRow("attended, ZZ where a byte belongs")
            << false << "ZZ"
            << "can not use file %1: not a well-formed block file (line 2: \"ZZ\" is no hex byte)";
        QTest::newRow("attended, a directory") << false << "directory"
                                               << "can not use file %1: not a regular file";
    }
    void missingFileHaltsTheWriteRun()
    {
        QFETCH(bool, unattended);
        QFETCH(QString, file);
        QFETCH(QString, trouble);
        Sequencer w;
        w.WriteFiles();
        const QString name = w.File(2, 93);
        QVERIFY(QFile::remove(name));
        const QByteArray text = BlockFileText(w.FileBlock(2, 93));
        if (file == "5 lines")
            WriteFile(name, text.left(5 * 31));
        else if (file == "ZZ")
            WriteFile(name, QByteArray(text).replace(31, 2, "ZZ"));
        else if (file == "directory")
            QVERIFY(QDir().mkpath(name));
        else if (file == "fifo" && !MakeFifo(name))
            QSKIP("no FIFOs here");
        trouble = trouble.arg(Quoted(name));
        w.form.SetUnattended(unattended);
        w.form.ButtonWriteAllClick();
        w.RunToEnd();

        const QStringList closing{"Halted at projector 2 source 93: " + trouble,
                                  "ERROR, " + trouble};
        QCOMPARE(w.SeqLogLines().mid(0, 2), closing);
        QCOMPARE(w.FastLogLines().mid(0, 2), closing);
        QCOMPARE(w.line->blocks.value(ScriptedLine::Key(2, 3)),
                 w.FileBlock(2, 3)); // sent before the halt
        QCOMPARE(w.line->blocks.value(ScriptedLine::Key(2, 93)), ScriptedLine::Block(293));
        QCOMPARE(w.form.Line->ErrorFlag(), true);
        QCOMPARE(w.form.CheckBoxErrorFlag->isChecked(), true);
        QCOMPARE(w.form.TimerBlocks->isActive(), false);
        QCOMPARE(w.form.ButtonStopPrg->isEnabled(), false);
        QCOMPARE(w.form.Run->SeqStep, 6);
        // The operator sees the log; a run that no one watched gives the window back with a box.
        if (unattended) {
            QCOMPARE(w.BoxTexts(), QStringList{"Error while writing blocks to projectors: " +
                                               trouble + ", please try again!"});
            QCOMPARE(w.boxes[0].kind, TMessageKind::Error);
        } else {
            QVERIFY(w.boxes.isEmpty());
        }
        QCOMPARE(w.form.Unattended, false);
    }

    // A block file that cannot be saved or read is logged and the step retried each tick, with no
    // box, until the idle limit aborts the run. A save cut short leaves the file of an earlier run
    // as it was.
    void fileErrorsAreLoggedAndRetried_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("cutShort"); // every save ends half way, as on a full disk
        QTest::newRow("read run, block file cannot be written") << Read << false;
        QTest::newRow("read run, save cut short over an earlier file") << Read << true;
        QTest::newRow("write run, file cannot be read") << Write << false;
    }
    void fileErrorsAreLoggedAndRetried()
    {
        QFETCH(int, mode);
        QFETCH(bool, cutShort);
        Sequencer w;
        QString file;
        const QByteArray earlier = BlockFileText(ScriptedLine::Block(7));
        std::optional<FileSizeLimit> limit;
        if (cutShort && !FileSizeLimit::Available)
            QSKIP("no cap on the size of files here");
        if (cutShort) {
            file = WriteFile(w.File(1, 3), earlier);
            limit.emplace(300);
            QVERIFY(limit->IsActive());
        } else if (mode == Read) {
            // A folder in the file's place: no one can replace it by a file, not even root.
            file = w.File(1, 3);
            QVERIFY(QDir().mkpath(file));
        } else {
            file = w.File(1, 3);
            if (!ReplaceByUnreadableFile(file))
                QSKIP("no /proc/self/mem to stand for an unreadable file");
        }
        w.Start(mode);

        QCOMPARE(w.RunToEnd(), 31);
        limit.reset();

        const QString prefix = mode == Read ? "ERROR, can not write file " + Quoted(file) + ": "
                                            : "ERROR, can not read file " + Quoted(file) + ": ";
        const QStringList errors = w.SeqLogLines().filter(prefix);
        // Step 7 (read) is first taken at tick 8, step 6 (write) at tick 7; every tick up to the
        // 30th tries again.
        QCOMPARE(errors.size(), mode == Read ? 23 : 24);
        QVERIFY(errors.first().size() > prefix.size()); // the system's reason follows
        QCOMPARE(w.SeqLogLines().mid(0, 4),
                 QStringList({"Aborted at projector 1 source 3: " +
                                  errors.first().mid(QStringLiteral("ERROR, ").size()),
                              "ERRORFLAG set, program aborted!", "TIMEOUT!", errors.first()}));
        QCOMPARE(w.BoxTexts(), QStringList{mode == Read ? ReadError : WriteError});
        QCOMPARE(w.form.Run->SeqStep, mode == Read ? 7 : 6);
        if (cutShort) {
            QCOMPARE(ReadAll(file), earlier);
            QCOMPARE(QDir(w.dir.path()).entryList(QDir::Files),
                     QStringList{QFileInfo(file).fileName()});
        }
    }

    void statusLineAndProgressAfterTheFirstProjector()
    {
        Sequencer w;
        w.form.ButtonReadAllClick();
        for (int i = 0; i < TicksPerProjector; ++i)
            w.SeqTick();

        QCOMPARE(w.form.LabelBlockPrg->text(),
                 QStringLiteral("Projector:2 Source:3 Progress:0 Mode:1 Idle:0"));
        QCOMPARE(w.form.ProgressBar1->value(), 1 * 14 + 13); // taken before the step
        QCOMPARE(w.form.CurrentProjector, 2);
    }

    // The position at the first tick counts the address itself: full from address 10 on; a range
    // from the settings that starts far below the addresses starts at address 1.
    void progressBarAtTheFirstTick_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("position");
        QTest::newRow("address 10: 140") << 10 << 10 << 140;
        QTest::newRow("address 11: 154, shown full") << 11 << 11 << 140;
        QTest::newRow("from -200000000: address 1") << -200000000 << 1 << 14;
    }
    void progressBarAtTheFirstTick()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, position);
        Sequencer w;
        w.form.SetFirstProjector(first);
        w.form.SetLastProjector(last);
        w.form.ButtonReadAllClick();
        w.SeqTick();
        QCOMPARE(w.form.ProgressBar1->value(), position);
    }

    // A range without an address of 1..16 starts no run: it would report success having read or
    // written nothing.
    void emptyRangeDoesNotStart_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("read, 5 to 2") << Read << 5 << 2;
        QTest::newRow("write, 5 to 2") << Write << 5 << 2;
        QTest::newRow("write, 99 to -3") << Write << 99 << -3;
        QTest::newRow("read, 17 to 20") << Read << 17 << 20;
        QTest::newRow("read, -3 to 0") << Read << -3 << 0;
    }
    void emptyRangeDoesNotStart()
    {
        QFETCH(int, mode);
        QFETCH(int, first);
        QFETCH(int, last);
        Sequencer w;
        w.WriteFiles();
        w.form.SetFirstProjector(first);
        w.form.SetLastProjector(last);
        w.form.Line->SetErrorFlag(true);
        LineView::SetLines(w.form.MemoLogBlocks, {"an earlier run"});
        w.Start(mode);

        const QString error = QString("No projector in the range %1 to %2: nothing was read or "
                                      "written.")
                                  .arg(first)
                                  .arg(last);
        QCOMPARE(w.form.TimerBlocks->isActive(), false);
        QVERIFY(w.questions.isEmpty());
        QCOMPARE(w.BoxTexts(), QStringList{error});
        QCOMPARE(w.boxes[0].kind, TMessageKind::Error);
        QCOMPARE(w.SeqLogLines(), QStringList({error, "an earlier run"}));
        QCOMPARE(w.FastLogLines(), QStringList{error});
        QVERIFY(!w.form.Run);
        QCOMPARE(w.form.Line->ErrorFlag(), true); // no run started, so none cleared it
        QVERIFY(w.line->written.isEmpty());
    }

    // Without a directory the block files would be looked for, and written, at the top of the
    // file system: no block program starts, and the box says which field is empty.
    void emptyDirectoryDoesNotStart_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("field");
        const QString blockDir = "Directory for block files";
        QTest::newRow("read all") << "read"
                                  << "" << blockDir;
        QTest::newRow("write all") << "write"
                                   << "" << blockDir;
        QTest::newRow("compare all, blanks only") << "compare"
                                                  << "  " << blockDir;
        QTest::newRow("fast setup 3.1") << "v3"
                                        << ""
                                        << "Fast setup directory for block files version 3.1";
        QTest::newRow("fast setup 2.32, blanks only")
            << "v2"
            << " "
            << "Fast setup directory for block files version 2.32";
    }
    void emptyDirectoryDoesNotStart()
    {
        QFETCH(QString, button);
        QFETCH(QString, directory);
        QFETCH(QString, field);
        Sequencer w;
        w.form.EditBlockDir->SetPath(directory);
        w.form.EditPath31->SetPath(directory);
        w.form.EditPath232->SetPath(directory);
        QPushButton* const buttons[] = {w.form.ButtonReadAll, w.form.ButtonWriteAll,
                                        w.form.ButtonCompareAll, w.form.ButtonV3, w.form.ButtonV2};
        const QStringList names{"read", "write", "compare", "v3", "v2"};
        buttons[names.indexOf(button)]->click();

        const QString error = QString("\"%1\" is empty: choose the directory of the block files "
                                      "first. Nothing was read or written.")
                                  .arg(field);
        QCOMPARE(w.form.TimerBlocks->isActive(), false);
        QVERIFY(w.questions.isEmpty());
        QCOMPARE(w.BoxTexts(), QStringList{error});
        QCOMPARE(w.SeqLogLines().first(), error);
        QCOMPARE(w.FastLogLines().first(), error);
        QVERIFY(!w.form.Run);
        QVERIFY(w.line->written.isEmpty());
    }

    // A read run makes a block directory that does not exist yet, and only refuses to start when
    // it cannot: never one failed save per block.
    void readRunIntoAMissingDirectory_data()
    {
        QTest::addColumn<QString>("file"); // a file in the way: where the directory would be
                                           // made, or in its place
        QTest::addColumn<QString>("error");
        QTest::newRow("made") << ""
                              << "";
        QTest::newRow("a file in its way")
            << "backup"
            << "The directory %1 does not exist and can not be made. Nothing was read.";
        QTest::newRow("a file in its place") << "backup/today"
                                             << "%1 is not a directory. Nothing was read.";
    }
    void readRunIntoAMissingDirectory()
    {
        QFETCH(QString, file);
        QFETCH(QString, error);
        Sequencer w;
        if (!file.isEmpty()) {
            QVERIFY(QDir().mkpath(QFileInfo(w.dir.filePath(file)).path()));
            WriteFile(w.dir.filePath(file), {});
        }
        const QString directory = w.dir.filePath("backup/today");
        w.form.EditBlockDir->SetPath(directory);
        w.form.ButtonReadAll->click();
        if (!file.isEmpty()) {
            error = error.arg(Quoted(directory));
            QCOMPARE(w.form.TimerBlocks->isActive(), false);
            QCOMPARE(w.BoxTexts(), QStringList{error});
            QCOMPARE(w.SeqLogLines().first(), error);
            QVERIFY(w.line->written.isEmpty());
            return;
        }
        QCOMPARE(w.SeqLogLines(), QStringList({"Made the directory " + Quoted(directory),
                                               "Reading all Blocks to " + directory}));
        w.RunToEnd();
        QCOMPARE(w.BoxTexts(), QStringList{ReadSuccess});
        QCOMPARE(QDir(directory).entryList(QDir::Files).size(), 4);
        QVERIFY(w.SeqLogLines().filter("ERROR").isEmpty());
    }

    // Closing the window while a block program writes asks first, from the menu and from the
    // close box alike, unless the run is unattended or the program was asked to end; a run the
    // close interrupts says so in its log.
    void closingDuringARunAsksWhileBlocksAreWritten_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("by"); // "exit", "close box" or "request to end"
        QTest::addColumn<bool>("unattended");
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<bool>("asked");
        QTest::newRow("write, Exit, declined") << Write << "exit" << false << false << true;
        QTest::newRow("write, Exit, confirmed") << Write << "exit" << false << true << true;
        QTest::newRow("write, close box, declined")
            << Write << "close box" << false << false << true;
        QTest::newRow("write, close box, confirmed")
            << Write << "close box" << false << true << true;
        QTest::newRow("write, unattended, close box")
            << Write << "close box" << true << false << false;
        QTest::newRow("write, request to end")
            << Write << "request to end" << false << false << false;
        QTest::newRow("read, Exit") << Read << "exit" << false << false << false;
    }
    void closingDuringARunAsksWhileBlocksAreWritten()
    {
        QFETCH(int, mode);
        QFETCH(QString, by);
        QFETCH(bool, unattended);
        QFETCH(bool, answerYes);
        QFETCH(bool, asked);
        Sequencer w;
        w.WriteFiles();
        w.form.show();
        w.form.SetUnattended(unattended);
        w.Start(mode);
        for (int tick = 0; tick < 3; ++tick)
            w.SeqTick();
        w.questions.clear();
        w.answerYes = answerYes;

        if (by == "exit")
            w.form.Exit1->trigger();
        else if (by == "close box")
            w.form.close(); // as the close box does
        else
            w.form.CloseWithoutQuestion();

        QCOMPARE(w.questions.size(), asked ? 1 : 0);
        const bool closes = answerYes || !asked;
        QCOMPARE(w.form.isVisible(), !closes);
        QCOMPARE(w.form.TimerBlocks->isActive(), !closes);
        const QString interrupted = "Interrupted at projector 1 source 3: the window was closed";
        QCOMPARE(w.SeqLogLines().first() == interrupted, closes);
        if (!closes) {
            w.RunToEnd();
            QCOMPARE(w.BoxTexts(), QStringList{WriteSuccess});
        }
        if (unattended)
            w.form.SetUnattended(false); // the busy cursor is the application's
    }

    // A start while a block program runs asks first whether to stop it, before anything changes:
    // declined, the run goes on untouched to its end; agreed, the run says where it gave way and
    // the new one starts, with no second question. A run started from the command line is never
    // replaced: the start is refused with a line in the log.
    void aStartDuringARunAsksFirst_data()
    {
        QTest::addColumn<QString>("start"); // "read", "write", "compare", "v3" or "v2"
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<bool>("unattended"); // the running run was started with /V3
        QTest::addColumn<QString>("name");    // of the start

        QTest::newRow("read all, declined") << "read" << false << false << "read all sources";
        QTest::newRow("write all, declined") << "write" << false << false << "write all sources";
        QTest::newRow("compare all, declined")
            << "compare" << false << false << "compare all sources";
        QTest::newRow("fast setup 3.1, declined") << "v3" << false << false << "fast setup 3.1";
        QTest::newRow("read all, agreed") << "read" << true << false << "read all sources";
        QTest::newRow("fast setup 2.32, agreed") << "v2" << true << false << "fast setup 2.32";
        QTest::newRow("read all beside /V3") << "read" << true << true << "read all sources";
        QTest::newRow("fast setup 2.32 beside /V3") << "v2" << true << true << "fast setup 2.32";
    }
    void aStartDuringARunAsksFirst()
    {
        QFETCH(QString, start);
        QFETCH(bool, answerYes);
        QFETCH(bool, unattended);
        QFETCH(QString, name);
        Sequencer w(unattended ? QStringList{"/V3"} : QStringList{});
        w.WriteFiles();
        QTemporaryDir other; // the directory of the start, holding the projectors' own blocks
        for (int p : {1, 2})
            for (int s : {3, 93})
                WriteFile(BlockFile::FileName(other.path(), p, s),
                          BlockFileText(w.line->blocks.value(ScriptedLine::Key(p, s))));
        if (!unattended) // the running run's set stays the directory
            w.form.EditPath31->SetPath(other.path());
        w.form.EditPath232->SetPath(other.path());
        w.form.show();
        if (unattended)
            w.form.TimerStartupTimer();
        else
            w.form.ButtonWriteAllClick();
        const QString running = unattended ? "fast setup 3.1" : "write all sources";
        w.TickUntil(1, 93, 3);
        w.questions.clear();
        w.answerYes = answerYes;
        const QStringList blockLog = w.SeqLogLines();
        const QStringList monitor = w.FastLogLines();
        TBlockRun* const run = w.form.Run;

        if (start == "read")
            w.form.ButtonReadAllClick();
        else if (start == "write")
            w.form.ButtonWriteAllClick();
        else if (start == "compare")
            w.form.ButtonCompareAllClick();
        else if (start == "v3")
            w.form.ButtonV3Click();
        else
            w.form.ButtonV2Click();

        if (unattended) {
            QVERIFY(w.questions.isEmpty());
            const QString refused = "A block program started from the command line is running "
                                    "(fast setup 3.1, at projector 1 source 93): " +
                                    name + " was not started.";
            QCOMPARE(w.SeqLogLines(), QStringList{refused} + blockLog);
            QCOMPARE(w.FastLogLines(), QStringList{refused} + monitor);
        } else {
            QCOMPARE(w.questions, QStringList{"A block program is running (write all sources, at "
                                              "projector 1 source 93). Stop it and start " +
                                              name + "?"});
        }
        if (!answerYes || unattended) {
            QCOMPARE(w.form.Run, run);
            QVERIFY(w.form.TimerBlocks->isActive());
            if (!unattended) {
                QCOMPARE(w.SeqLogLines(), blockLog);
                QCOMPARE(w.FastLogLines(), monitor);
            }
            QCOMPARE(w.form.EditBlockDir->Path(), w.dir.path());
            w.RunToEnd();
            for (int p : {1, 2})
                for (int s : {3, 93})
                    QCOMPARE(w.line->blocks.value(ScriptedLine::Key(p, s)), w.FileBlock(p, s));
            QCOMPARE(w.BoxTexts(), unattended ? QStringList{} : QStringList{WriteSuccess});
            QCOMPARE(w.form.isVisible(), !unattended);
            return;
        }
        const QString interrupted =
            "Interrupted at projector 1 source 93: " + running + " gave way to " + name;
        QCOMPARE(w.FastLogLines().first(), interrupted);
        QCOMPARE(w.SeqLogLines().first(), interrupted);
        QVERIFY(w.form.Run != run);
        QCOMPARE(w.form.Run->Name, name);
        w.RunToEnd();
        QCOMPARE(w.questions.size(), 1);
        QCOMPARE(w.BoxTexts(), QStringList{start == "read" ? ReadSuccess : WriteSuccess});
    }

    // A window gone in the middle of a write run (killed, the power lost) leaves the run's journal;
    // the next window tells of the run cut short in its logs at once, and once the startup tick
    // has looked at the command line in a box, or on standard error for an unattended start.
    void aRunCutShortIsToldAtTheNextStart_data()
    {
        QTest::addColumn<QStringList>("arguments"); // of the next start
        QTest::newRow("attended") << QStringList{};
        QTest::newRow("/V3") << QStringList{"/V3"};
    }
    void aRunCutShortIsToldAtTheNextStart()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir journalDir;
        const QString journal = journalDir.filePath("run.json");
        QString directory;
        {
            Sequencer w({}, journal);
            directory = w.dir.path();
            w.WriteFiles();
            w.form.ButtonWriteAllClick();
            for (int tick = 0; tick < 8; ++tick) // up to the first block written
                w.SeqTick();
            QVERIFY(QFile::exists(journal));
        } // no close: the window is gone as a killed program's is

        Sequencer next(arguments, journal);
        next.WriteFiles();
        const QString told = next.SeqLogLines().value(0);
        QVERIFY2(told.startsWith("The last block program was cut short: write all sources "
                                 "(writing from \"" +
                                 QDir::toNativeSeparators(directory) +
                                 "\", projectors 1..2), started "),
                 qPrintable(told));
        QVERIFY2(told.endsWith("; it stood at projector 1 source 93. Written: projector 1 source "
                               "3."),
                 qPrintable(told));
        QCOMPARE(next.FastLogLines(), QStringList{told});
        QVERIFY(next.boxes.isEmpty());
        next.form.show();
        next.form.TimerStartupTimer();
        if (arguments.isEmpty()) {
            QCOMPARE(next.BoxTexts(), QStringList{told});
            QCOMPARE(next.boxes[0].kind, TMessageKind::Information);
            QVERIFY(next.printed.isEmpty());
        } else {
            QVERIFY(next.boxes.isEmpty());
            QCOMPARE(next.printed, QStringList{"quorvane: " + told});
            QVERIFY(next.form.TimerBlocks->isActive()); // the start was not held up
            next.form.SetUnattended(false);
        }
    }

    // A range from the settings that reaches below address 1 runs over the addresses that exist,
    // as the projector list shows them: from address 1, never at an address that does not exist.
    void rangeReachingBelowTheAddressesRunsFromAddress1_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("first");
        QTest::newRow("read, from 0") << Read << 0;
        QTest::newRow("write, from -5") << Write << -5;
        QTest::newRow("write, from the lowest integer") << Write << -2147483647 - 1;
    }
    void rangeReachingBelowTheAddressesRunsFromAddress1()
    {
        QFETCH(int, mode);
        QFETCH(int, first);
        Sequencer w;
        w.WriteFiles();
        w.form.SetFirstProjector(first);
        w.Start(mode);
        QCOMPARE(w.RunToEnd(), 2 * TicksPerProjector);

        const QStringList run = w.Cycle(mode, 1) + w.Cycle(mode, 2) + QStringList{"Finished"};
        QCOMPARE(w.SeqLogLines().mid(0, run.size()), NewestFirst(run));
        QCOMPARE(w.BoxTexts(), QStringList{mode == Read ? ReadSuccess : WriteSuccess});
    }

    // A range that reaches beyond 1..16 still holds the addresses that exist.
    void rangeReachingBeyondTheAddressesStarts()
    {
        Sequencer w;
        w.form.SetFirstProjector(16);
        w.form.SetLastProjector(20);
        w.form.ButtonReadAllClick();
        QCOMPARE(w.form.TimerBlocks->isActive(), true);
        QVERIFY(w.boxes.isEmpty());
    }

    void loweringTheRangeEndsTheRun()
    {
        Sequencer w;
        w.form.ButtonReadAllClick();
        for (int i = 0; i < TicksPerProjector + 2; ++i)
            w.SeqTick();
        w.form.SetLastProjector(1);
        w.SeqTick();

        QCOMPARE(w.SeqLogLines().first(), QStringLiteral("Finished"));
        QCOMPARE(w.BoxTexts(), QStringList{ReadSuccess});
        QCOMPARE(w.form.TimerBlocks->isActive(), false);
    }

    // An abort never comes with a success report, even when the range ended in the same tick.
    void abortWhileTheRangeEndsReportsOnlyTheError()
    {
        Sequencer w;
        w.form.ButtonReadAllClick();
        for (int i = 0; i < TicksPerProjector + 2; ++i)
            w.SeqTick();
        w.form.SetLastProjector(1);
        w.form.Line->SetErrorFlag(true);
        w.SeqTick();

        QCOMPARE(w.SeqLogLines().mid(0, 2),
                 QStringList({"Aborted after projector 1: the error flag was set",
                              "ERRORFLAG set, program aborted!"}));
        QCOMPARE(w.BoxTexts(), QStringList{ReadError});
    }

    void stopAndStartAgain()
    {
        Sequencer w;
        w.form.ButtonReadAllClick();
        for (int i = 0; i < 5; ++i)
            w.SeqTick();
        const QStringList log = w.SeqLogLines();
        const QString status = w.form.LabelBlockPrg->text();

        QTest::mouseClick(w.form.ButtonStopPrg, Qt::LeftButton);

        QCOMPARE(w.form.TimerBlocks->isActive(), false);
        QCOMPARE(w.form.ButtonStopPrg->isEnabled(), false);
        QCOMPARE(w.SeqLogLines(),
                 QStringList{"Stopped at projector 1 source 3 by the operator"} + log);
        QCOMPARE(w.form.LabelBlockPrg->text(), status);
        QVERIFY(w.boxes.isEmpty());

        w.form.ButtonReadAllClick();
        QCOMPARE(w.form.Run->SeqProjector, 1);
        QCOMPARE(w.form.Run->SeqStep, 0);
        QCOMPARE(w.form.Run->SeqSource, 3);
        QCOMPARE(w.RunToEnd(), 2 * TicksPerProjector);
        QCOMPARE(w.BoxTexts(), QStringList{ReadSuccess});
    }
};

QTEST_MAIN(TestSequencer)
#include "test_sequencer.moc"
