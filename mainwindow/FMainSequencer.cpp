// Block programs: read all sources into a directory of block files, write all sources from one.
//
// Once per tick the sequencer takes one step of a fourteen-step cycle per projector: it clicks one
// of the block editor's buttons for the projector in hand, waits a fixed number of ticks, or waits
// until the link and the answer decoder show that the projector has answered. It never builds a
// frame itself.

#include "BlockFile.h"
#include "BrowseEdit.h"
#include "FMain.h"
#include "Line.h"
#include "LineView.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace
{

// Steps 0 to 13. The progress bar counts in these units: projector 3 at step 7 stands at 3 * 14 +
// 7 = 49.
constexpr int StepsPerProjector = 14;
// Ticks that one projector may take; the next one aborts the run.
constexpr int IdleLimit = 30;

QString Quoted(const QString& text)
{
    return QChar('"') + text + QChar('"');
}

// The caption of the block directory field, for the texts that name it.
const QString BlockDirField = QStringLiteral("Directory for block files");

// The verb is part of the text so that it agrees with the number: 1 gives "1 block was", 3 gives
// "3 blocks were". Callers go on with "not received" or "not accepted".
QString BlockCount(int count)
{
    return count == 1 ? QStringLiteral("1 block was") : QStringLiteral("%1 blocks were").arg(count);
}

// The error box of a run aborted by ErrorFlag.
QString AbortedRunText(int mode)
{
    switch (mode) {
    case TFormMain::ReadRun:
        return QStringLiteral("Error while reading blocks from projectors, please try again!");
    case TFormMain::WriteRun:
        return QStringLiteral("Error while writing blocks to projectors, please try again!");
    default:
        return QStringLiteral("Error while comparing the blocks of the projectors with the block "
                              "files, please try again!");
    }
}

} // namespace

void TFormMain::ButtonReadAllClick()
{
    const QString directory = EditBlockDir->Path();
    // Taken before the checks below, because RefuseMissingReadDirectory makes a missing directory
    // and the difference could not be told afterwards.
    const bool missing = !QFileInfo::exists(directory);
    // The checks stop at the first refusal. The one that makes the directory stands last, so a run
    // refused for another reason leaves no new directory behind.
    if (RefusedWhileScanning() || RefuseEmptyRange(ReadRun) ||
        RefuseEmptyDirectory(ReadRun, directory, BlockDirField) || RefuseMissingReadDirectory())
        return;
    LineView::SetLines(MemoLogBlocks, {"Reading all Blocks to " + directory});
    LogToDisk(QStringLiteral("blocks"), LineView::Line(MemoLogBlocks, 0));
    if (missing)
        SeqLog("Made the directory " + Quoted(directory));
    StartRun(ReadRun);
}

// Unlike a read run, this does not look at the directory beforehand: a missing block file shows up
// only at step 6 of its projector, where SendBlockFile halts the run. Blocks sent before that stay
// written.
void TFormMain::ButtonWriteAllClick()
{
    if (RefusedWhileScanning() || RefuseEmptyRange(WriteRun) ||
        RefuseEmptyDirectory(WriteRun, EditBlockDir->Path(), BlockDirField))
        return;
    if (!Unattended && !Options.confirm("Are you sure to write all blocks to the projectors ?"))
        return;
    LineView::SetLines(MemoLogBlocks, {"Writing all Blocks from " + EditBlockDir->Path()});
    LogToDisk(QStringLiteral("blocks"), LineView::Line(MemoLogBlocks, 0));
    StartRun(WriteRun);
}

// Reports a run that is refused before its first tick. The result is true on every path, so that
// the Refuse... checks can hand it straight on to their callers.
bool TFormMain::RefuseToStart(int mode, const QString& text)
{
    SeqLog(text);
    // Must come before NoteRunOutcome: it clears the outcome of the run before, and NoteRunOutcome
    // keeps an outcome that is already there.
    DescribeRun(mode);
    NoteRunOutcome("did not start: " + text);
    // No one waits for the box of a compare started from the command line.
    if (mode == CompareRun && Unattended) {
        close();
        return true;
    }
    SetUnattended(false);
    Options.message(TMessageKind::Error, text);
    return true;
}

bool TFormMain::RefuseEmptyRange(int mode)
{
    if (FirstRangeAddress() <= LastRangeAddress())
        return false;
    // A run over no projector would report success without having read or written anything.
    return RefuseToStart(mode, QStringLiteral("No projector in the range %1 to %2: nothing was "
                                              "read or written.")
                                   .arg(FirstProjector)
                                   .arg(LastProjector));
}

// A field holding nothing but spaces counts as empty too.
bool TFormMain::RefuseEmptyDirectory(int mode, const QString& directory, const QString& field)
{
    // Without a directory the block files would be looked for, and written, at the top of the
    // file system.
    if (!directory.trimmed().isEmpty())
        return false;
    return RefuseToStart(mode, QStringLiteral("\"%1\" is empty: choose the directory of the block "
                                              "files first. Nothing was read or written.")
                                   .arg(field));
}

// Returns false when the directory is there or could be made, parents included. If the path names
// something that is not a directory, mkpath is not tried and the run is refused.
bool TFormMain::RefuseMissingReadDirectory()
{
    const QString directory = EditBlockDir->Path();
    if (QFileInfo(directory).isDir())
        return false;
    if (!QFileInfo::exists(directory) && QDir().mkpath(directory))
        return false;
    // Every block of the run would fail to be saved, one after the other.
    return RefuseToStart(ReadRun,
                         QStringLiteral("The directory \"%1\" does not exist and can not be "
                                        "made. Nothing was read.")
                             .arg(directory));
}

// Puts every piece of run state back to its beginning and starts the timer last, so the first tick
// finds projector, source, step and counters of this run and nothing left of the one before.
void TFormMain::StartRun(int mode)
{
    DescribeRun(mode);
    Line->LinkTrouble.clear();
    SeqFileTrouble.clear();
    SeqProjector = FirstProjector;
    SeqSource = FirstSource;
    SeqMode = mode;
    SeqStep = 0;
    SeqIdle = 0;
    SeqFailedBlocks = 0;
    SeqBlockWrites.clear();
    SeqAwaitingVerdict = false;
    CompareResults.clear();
    SetCurrentProjector(SeqProjector);
    // A flag left set from earlier would abort the run in its first tick.
    Line->SetErrorFlag(false);
    SetSeqRunning(true);
}

void TFormMain::ButtonStopPrgClick()
{
    // Read before SetSeqRunning stops the timer. Pressed with no run active, the button notes no
    // outcome and restores no source.
    const bool running = TimerBlocks->isActive();
    if (running)
        NoteRunOutcome(QStringLiteral("stopped at projector %1 source %2 by the operator")
                           .arg(SeqProjector)
                           .arg(SeqSource));
    SetSeqRunning(false);
    if (running)
        RestoreSourceOfEndedCompare();
}

// The active timer is itself the mark of a running program: the tick, the answer handler and the
// closing of the window all ask TimerBlocks->isActive(). Start and stop runs through here so that
// the Stop button agrees with it.
void TFormMain::SetSeqRunning(bool value)
{
    ButtonStopPrg->setEnabled(value);
    if (value)
        TimerBlocks->start();
    else
        TimerBlocks->stop();
}

void TFormMain::SeqLog(const QString& text)
{
    LineView::InsertFirst(MemoLogBlocks, text);
    LineView::InsertFirst(MemoLogFast, text);
    LogToDisk(QStringLiteral("blocks"), text);
}

// One tick: count it, settle late block writes, abort if ErrorFlag is set, otherwise take one
// step, and finish the run once the projector in hand lies past the range and no block write is
// open.
void TFormMain::TimerBlocksTimer()
{
    // Counts all ticks of the projector, not only the waiting ones; step 13 sets it back to 0.
    // Without any wait a projector takes 1 + 7 + 7 + 6 = 21 ticks, so 9 ticks of waiting are left
    // before the 31st aborts.
    ++SeqIdle;
    // In 64 bits: a range read from the settings may start far from the addresses.
    const qint64 position = qint64(SeqProjector) * StepsPerProjector + SeqStep;
    // The bar falls back by 6 when step 7 of the first source is followed by step 1 of the second.
    ProgressBar1->setValue(
        int(qBound(qint64(ProgressBar1->minimum()), position, qint64(ProgressBar1->maximum()))));
    SettleLateBlockWrites();
    if (SeqIdle > IdleLimit) {
        // Running out of ticks is turned into the error flag, so that it takes the same way out as
        // a link error.
        Line->SetErrorFlag(true);
        SeqLog("TIMEOUT!");
    }
    if (Line->ErrorFlag) {
        SeqLog("ERRORFLAG set, program aborted!");
        // Stopped before a box is shown: a box with an event loop of its own would otherwise let
        // further ticks in.
        SetSeqRunning(false);
        // The most telling cause goes first. A block file that can not be read or saved is tried
        // again each tick until the limit is reached, so the run then ends by time-out although
        // the file is the reason.
        const QString cause = !SeqFileTrouble.isEmpty() ? SeqFileTrouble
                              : !Line->LinkTrouble.isEmpty()  ? Line->LinkTrouble
                              : SeqIdle > IdleLimit
                                  ? QStringLiteral("no answer within %1 ticks").arg(IdleLimit)
                                  : QStringLiteral("the error flag was set");
        NoteRunOutcome(
            QStringLiteral("aborted at projector %1 source %2: ").arg(SeqProjector).arg(SeqSource) +
            cause);
        // A compare started from the command line ends the program in any case: no one waits.
        // Frames queued now to put its projector back on its source would never go out.
        if (SeqMode == CompareRun && Unattended) {
            close();
        } else {
            RestoreSourceOfEndedCompare();
            SetUnattended(false);
            Options.message(TMessageKind::Error, AbortedRunText(SeqMode));
        }
    } else if (!SeqAwaitingVerdict || SeqProjector <= LastProjector) {
        // While the verdict is awaited no step is taken, for the projector in hand lies past the
        // range. Should LastProjector have been raised meanwhile, the run goes on with that
        // projector.
        SeqAwaitingVerdict = false;
        TakeSeqStep();
    }
    // A run that was aborted or halted in this tick has not finished, whatever the range says. Its
    // verdict waits until no block write is open; the link's time-out bounds that wait.
    if (TimerBlocks->isActive() && SeqProjector > LastProjector) {
        SeqAwaitingVerdict = true;
        // SettleLateBlockWrites judges only writes marked late. One left unmarked would keep the
        // list from emptying and the run from finishing.
        for (SeqBlockWrite& write : SeqBlockWrites)
            write.late = true;
        SettleLateBlockWrites();
        if (SeqBlockWrites.isEmpty())
            FinishRun();
    }
    LabelBlockPrg->setText(QStringLiteral("Projector:%1 Source:%2 Progress:%3 Mode:%4 Idle:%5")
                               .arg(SeqProjector)
                               .arg(SeqSource)
                               .arg(SeqStep)
                               .arg(SeqMode)
                               .arg(SeqIdle));
}

// Step 0 opens a projector, steps 1 to 7 run once for each of the two sources, and steps 8 to 13
// set the source it is left on and read it back. A return without changing SeqStep means waiting:
// the next tick enters the same step again, until IdleLimit ends the run.
void TFormMain::TakeSeqStep()
{
    switch (SeqStep) {
    case 0:
        SeqLog(QStringLiteral("Processing Projector %1").arg(SeqProjector));
        if (SeqMode == CompareRun) {
            SeqLog("Read Source");
            SeqRecordsBefore = SourceRecords;
            ButtonRCUClick(ButtonReadSource);
        }
        SeqStep = 1;
        break;
    case 1:
    case 8:
        // Only in the first pass, before the compare switches the source itself. As long as this
        // returns false, step 1 is repeated.
        if (SeqMode == CompareRun && SeqStep == 1 && SeqSource == FirstSource &&
            !NoteSourceBeforeCompare())
            return;
        // A compare puts back the source noted in step 1. In the other runs SeqSource is
        // FirstSource again by now, so the code below leaves the projector on that one.
        if (SeqMode == CompareRun && SeqStep == 8) {
            SetSourceBeforeCompare();
            ++SeqStep;
            break;
        }
        SeqLog(QStringLiteral("Set Source %1").arg(SeqSource));
        // Forgets the last report, so that step 6 waits for a fresh one. The projector before was
        // left on FirstSource, and that old report would otherwise pass for this projector's.
        SetReportedSource(0);
        ButtonRCUClick(SeqSource == FirstSource ? ButtonSetSource3 : ButtonSetSource93);
        ++SeqStep;
        break;
    case 5:
    case 12:
        // The question waits until the link expects no more answers, those to the source command
        // included.
        if (Line->AwaitedAnswers != 0)
            return;
        SeqLog("Read Source");
        ButtonRCUClick(ButtonReadSource);
        ++SeqStep;
        break;
    case 6:
        // The source is asked for once, in step 5, and not again here. A projector that never
        // reports the wanted source is ended by IdleLimit.
        if (ReportedSource != SeqSource)
            return;
        if (SeqMode != WriteRun)
            RequestBlock();
        else if (!SendBlockFile())
            return;
        SeqStep = 7;
        break;
    case 7:
        if (SeqMode == WriteRun)
            CheckBlockAccepted();
        else if (SeqMode == CompareRun)
            CompareReceivedBlock();
        else if (!KeepReceivedBlock())
            return;
        // After the first source the cycle goes back to step 1 for the second; after the second it
        // goes on to step 8, with SeqSource reset for it and for the next projector.
        if (SeqSource == FirstSource) {
            SeqSource = SecondSource;
            SeqStep = 1;
        } else {
            SeqSource = FirstSource;
            SeqStep = 8;
        }
        break;
    case 13:
        SeqStep = 0;
        SeqIdle = 0;
        ++SeqProjector;
        SetCurrentProjector(SeqProjector);
        break;
    default: // 2, 3, 4, 9, 10, 11: the projector switches its source meanwhile
        ++SeqStep;
        break;
    }
}

void TFormMain::RequestBlock()
{
    SeqLog("Source readed");
    // Cleared before the request, so that step 7 can not take the block of an earlier source for
    // this one.
    BlockReceived = false;
    ButtonRCUClick(ButtonReadBlock);
}

// False has two meanings. A missing file halts the run at once; a file that is there but can not
// be loaded leaves the run in step 6, to be tried again at the next tick.
bool TFormMain::SendBlockFile()
{
    const QString fileName = BlockFile::FileName(EditBlockDir->Path(), SeqProjector, SeqSource);
    if (!QFileInfo(fileName).isFile()) {
        SeqLog("ERROR, can not find file " + Quoted(fileName));
        NoteRunOutcome(QStringLiteral("halted at projector %1 source %2: can not find file ")
                           .arg(SeqProjector)
                           .arg(SeqSource) +
                       Quoted(fileName));
        // The timer stops right after this, so the abort branch of the tick does not run for this
        // flag, and the halt is reported here instead.
        Line->SetErrorFlag(true);
        SetSeqRunning(false);
        // A run started from the command line gives the window back to whoever finds it, and
        // tells why it stopped.
        if (Unattended) {
            SetUnattended(false);
            Options.message(TMessageKind::Error,
                            "Error while writing blocks to projectors: can not find file " +
                                Quoted(fileName) + ", please try again!");
        }
        return false;
    }
    QString reason;
    if (!LoadBlockFile(fileName, reason)) {
        SeqFileTrouble = "can not read file " + Quoted(fileName) + ": " + reason;
        SeqLog("ERROR, " + SeqFileTrouble);
        return false;
    }
    SeqFileTrouble.clear();
    // The two pieces of a block are known by their frame numbers. With 40 frames queued before,
    // they are 41 and 42, and the count must stand at 42 after the click.
    const int framesBefore = Line->QueuedFrames;
    ButtonWriteBlockClick();
    SeqBlockWrite write{SeqProjector, SeqSource, framesBefore + 1};
    // Both pieces must have been queued; a block that was never queued cannot be accepted.
    write.refused = Line->QueuedFrames != framesBefore + 2;
    SeqBlockWrites.append(write);
    SeqLog("Block readed from " + Quoted(fileName) + ", writting to Projector");
    return true;
}

// A block that did not arrive is counted and the run goes on, hence true. False means only that
// saving failed: step 7 is then repeated with the same block.
bool TFormMain::KeepReceivedBlock()
{
    // Step 7 follows the request by one tick, and a block that is not in by then counts as failed.
    if (!BlockReceived) {
        SeqLog(QStringLiteral("ERROR, no block received from Projector %1 Source %2")
                   .arg(SeqProjector)
                   .arg(SeqSource));
        ++SeqFailedBlocks;
        return true;
    }
    const QString fileName = BlockFile::FileName(EditBlockDir->Path(), SeqProjector, SeqSource);
    QString reason;
    if (!SaveBlockFile(fileName, reason)) {
        SeqFileTrouble = "can not write file " + Quoted(fileName) + ": " + reason;
        SeqLog("ERROR, " + SeqFileTrouble);
        return false;
    }
    SeqFileTrouble.clear();
    SeqLog("Block written to " + Quoted(fileName));
    return true;
}

void TFormMain::CheckBlockAccepted()
{
    // The block write of this step 6, the last one made.
    if (SeqBlockWrites.isEmpty())
        return;
    SeqBlockWrite& write = SeqBlockWrites.last();
    switch (JudgeBlockWrite(write)) {
    case SeqVerdict::Accepted:
        SeqLog("Block transfered");
        SeqBlockWrites.removeLast();
        break;
    case SeqVerdict::NotAccepted:
        // Logged before the removal, for write refers into the list and is gone after removeLast.
        LogBlockNotAccepted(write.projector, write.source);
        SeqBlockWrites.removeLast();
        break;
    case SeqVerdict::Open:
        // A slow projector acknowledges after this step: the verdict comes with its answer.
        write.late = true;
        break;
    }
}

// A refusal of either piece decides at once. Otherwise a piece counts as open while its frame is
// outstanding: with piece 0 acknowledged and piece 1 still on its way the verdict is Open, and
// once both are acknowledged it is Accepted.
TFormMain::SeqVerdict TFormMain::JudgeBlockWrite(const SeqBlockWrite& write) const
{
    if (write.refused)
        return SeqVerdict::NotAccepted;
    bool open = false;
    for (int piece = 0; piece < 2; ++piece) {
        if (write.acknowledged[piece])
            continue;
        if (!Line->FrameOutstanding(write.firstFrame + piece))
            return SeqVerdict::NotAccepted; // its answer can no longer come
        open = true;
    }
    return open ? SeqVerdict::Open : SeqVerdict::Accepted;
}

void TFormMain::SeqFrameAnswered(int frame, bool acknowledged)
{
    if (!TimerBlocks->isActive())
        return;
    for (SeqBlockWrite& write : SeqBlockWrites) {
        // With firstFrame 41, frame 42 gives piece 1, while frame 43 gives 2 and belongs to
        // another write or to no block at all.
        const int piece = frame - write.firstFrame;
        if (piece < 0 || piece > 1)
            continue;
        if (acknowledged)
            write.acknowledged[piece] = true;
        else
            write.refused = true;
    }
    // Settles a late write as soon as its answer is in. The run itself is finished only by the
    // next tick.
    SettleLateBlockWrites();
}

void TFormMain::SettleLateBlockWrites()
{
    for (qsizetype k = 0; k < SeqBlockWrites.size();) {
        // A copy, so that it stays valid whatever happens to the list.
        const SeqBlockWrite write = SeqBlockWrites[k];
        // A write not yet marked late is left alone: CheckBlockAccepted takes the last entry for
        // the one of its own step, and would find another or none if it were removed here.
        const SeqVerdict verdict = write.late ? JudgeBlockWrite(write) : SeqVerdict::Open;
        if (verdict == SeqVerdict::Open) {
            ++k;
            continue;
        }
        if (verdict == SeqVerdict::Accepted) {
            SeqLog(
                QStringLiteral("Block transfered to Projector %1 Source %2 (late acknowledgement)")
                    .arg(write.projector)
                    .arg(write.source));
        } else {
            LogBlockNotAccepted(write.projector, write.source);
        }
        // The next entry moves up to index k, so k is not advanced.
        SeqBlockWrites.removeAt(k);
    }
}

void TFormMain::LogBlockNotAccepted(int projector, int source)
{
    SeqLog(QStringLiteral("ERROR, block not accepted by Projector %1 Source %2")
               .arg(projector)
               .arg(source));
    ++SeqFailedBlocks;
}

void TFormMain::FinishRun()
{
    SeqLog("Finished");
    SetSeqRunning(false);
    ProgressBar1->setValue(ProgressBar1->maximum());
    if (SeqMode == CompareRun) {
        FinishCompare();
        return;
    }
    const QString range =
        QStringLiteral("projectors %1..%2").arg(FirstProjector).arg(LastProjector);
    // CommandLineSetupPending stays set on this path; only a read or write run without failed
    // blocks clears it here.
    if (SeqFailedBlocks > 0) {
        NoteRunOutcome("failed: " + BlockCount(SeqFailedBlocks) +
                       (SeqMode == ReadRun ? " not received from " : " not accepted by ") + range);
        SetUnattended(false);
        Options.message(
            TMessageKind::Error,
            SeqMode == ReadRun
                ? "Error while reading blocks from projectors: " + BlockCount(SeqFailedBlocks) +
                      " not received, please try again!"
                : "Error while writing blocks to projectors: " + BlockCount(SeqFailedBlocks) +
                      " not accepted, please try again!");
    } else if (SeqMode == ReadRun) {
        CommandLineSetupPending = false;
        // Two sources for each projector: the range 1 to 4 gives 2 * (4 - 1 + 1) = 8 blocks.
        NoteRunOutcome(QStringLiteral("finished: %1 blocks read from ")
                           .arg(2 * (LastProjector - FirstProjector + 1)) +
                       range);
        Options.message(TMessageKind::Information, "All projectors successfully readed!");
    } else {
        CommandLineSetupPending = false;
        NoteRunOutcome(QStringLiteral("finished: %1 blocks written to ")
                           .arg(2 * (LastProjector - FirstProjector + 1)) +
                       range);
        if (Unattended)
            close();
        else
            Options.message(TMessageKind::Information, "All projectors successfully updated!");
    }
}

// The first outcome of a run stands, so a later and more general one can not hide the cause.
// Without a command line run nothing is noted.
void TFormMain::NoteRunOutcome(const QString& outcome)
{
    if (!CommandLineRun.isEmpty() && RunOutcome.isEmpty())
        RunOutcome = outcome;
}

void TFormMain::DescribeRun(int mode)
{
    if (CommandLineRun.isEmpty())
        return;
    // Indexed by the run mode, so the order has to follow the values of ReadRun, WriteRun and
    // CompareRun; index 0 is no run.
    static const QString names[] = {QString(), QStringLiteral("read all sources"),
                                    QStringLiteral("write all sources"),
                                    QStringLiteral("compare all sources")};
    CommandLineRun = !NextRunName.isEmpty() ? NextRunName : names[mode];
    RunOutcome.clear();
    CommandLineSetupPending = true;
}

bool TFormMain::MayCloseDuringRun()
{
    // The question comes last, so the operator is asked only when an attended write run is active.
    // Closing during a read or a compare needs no consent.
    return Unattended || !TimerBlocks->isActive() || SeqMode != WriteRun ||
           Options.confirm("Blocks are being written to the projectors. Stop the run and close "
                           "Quorvane?");
}

void TFormMain::NoteInterruptedRun()
{
    if (!TimerBlocks->isActive())
        return;
    SeqLog(QStringLiteral("Interrupted at projector %1 source %2: the window was closed")
               .arg(SeqProjector)
               .arg(SeqSource));
    SetSeqRunning(false);
}
