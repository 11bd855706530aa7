// Block programs: read all sources into a directory of block files, write all sources from one.
//
// Each start asks the desk for a run (DeskBlockProgram.h), which takes one step per tick of
// TimerBlocks, the desk's tick; the desk decides whether a start is refused, and the window tells
// it in its own words. The window shows what the run reports: its log lines in the block program
// log and the event monitor, its position in the status line and the progress bar, the projector
// in hand as the current projector, and at its end a message box, or the closing of the program
// after a run started from the command line.

#include "BlockRun.h"
#include "BrowseEdit.h"
#include "Desk.h"
#include "DeskBlockProgram.h"
#include "FMain.h"
#include "Line.h"
#include "LineView.h"
#include "RunJournal.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

namespace
{

// The caption of the block directory field, for the texts that name it.
const QString BlockDirField = QStringLiteral("Directory for block files");

// The refusal in the words of the window's box and log; field: the caption of the directory field
// that is empty.
QString RefusalText(const TBlockProgramRefusal& refusal, const QString& field)
{
    const QString& directory = refusal.Program.Directory;
    switch (refusal.What) {
    case TBlockProgramRefusal::Kind::NoProjector:
        return QStringLiteral("No projector in the range %1 to %2: nothing was read or written.")
            .arg(refusal.FirstProjector)
            .arg(refusal.LastProjector);
    case TBlockProgramRefusal::Kind::NoDirectory:
        return QStringLiteral("\"%1\" is empty: choose the directory of the block files first. "
                              "Nothing was read or written.")
            .arg(field);
    case TBlockProgramRefusal::Kind::NotADirectory:
        return QStringLiteral("\"%1\" is not a directory. Nothing was read.").arg(directory);
    case TBlockProgramRefusal::Kind::NoSuchDirectory: // of a read run: made, or it cannot be
    case TBlockProgramRefusal::Kind::CannotMake:
        return QStringLiteral("The directory \"%1\" does not exist and can not be made. Nothing "
                              "was read.")
            .arg(directory);
    }
    return QString();
}

} // namespace

void TFormMain::ButtonReadAllClick()
{
    const auto forget = qScopeGuard([this] { RunMayGiveWay = false; });
    const TBlockProgram program = ProgramOf(TBlockRun::ReadRun);
    bool made = false;
    if (RefusedWhileLineBusy() || RefusedBesideUnattendedRun(program.Name) ||
        RefuseEmptyRange(TBlockRun::ReadRun) ||
        RefuseEmptyDirectory(TBlockRun::ReadRun, program.Directory, BlockDirField) ||
        (RunInProgress() && !MayReplaceRun(program.Name)) || RefuseMissingReadDirectory(made))
        return;
    LineView::SetLines(MemoLogBlocks, {program.Heading});
    LogToDisk(QStringLiteral("blocks"), LineView::Line(MemoLogBlocks, 0));
    if (made)
        SeqLog(MadeDirectoryLine(program.Directory));
    StartRun(TBlockRun::ReadRun);
}

void TFormMain::ButtonWriteAllClick()
{
    const auto forget = qScopeGuard([this] { RunMayGiveWay = false; });
    const TBlockProgram program = ProgramOf(TBlockRun::WriteRun);
    if (RefusedWhileLineBusy() || RefusedBesideUnattendedRun(program.Name) ||
        RefuseEmptyRange(TBlockRun::WriteRun) ||
        RefuseEmptyDirectory(TBlockRun::WriteRun, program.Directory, BlockDirField))
        return;
    // While a run is in progress, the question whether to stop it stands for the confirmation.
    if (!Unattended &&
        !(RunInProgress()
              ? MayReplaceRun(program.Name)
              : Options.confirm("Are you sure to write all blocks to the projectors ?")))
        return;
    LineView::SetLines(MemoLogBlocks, {program.Heading});
    LogToDisk(QStringLiteral("blocks"), LineView::Line(MemoLogBlocks, 0));
    StartRun(TBlockRun::WriteRun);
}

bool TFormMain::RefuseToStart(int mode, const QString& text)
{
    SeqLog(text);
    DescribeRun(mode);
    NoteRunOutcome("did not start: " + text);
    // No one waits for the box of a compare started from the command line.
    if (mode == TBlockRun::CompareRun && Unattended) {
        close();
        return true;
    }
    SetUnattended(false);
    Options.message(TMessageKind::Error, text);
    return true;
}

bool TFormMain::RefuseEmptyRange(int mode)
{
    const auto refusal = ::RefuseEmptyRange(ProgramOf(mode), FirstProjector, LastProjector);
    return refusal && RefuseToStart(mode, RefusalText(*refusal, QString()));
}

bool TFormMain::RefuseEmptyDirectory(int mode, const QString& directory, const QString& field)
{
    TBlockProgram program = ProgramOf(mode);
    program.Directory = directory;
    const auto refusal = RefuseNoDirectory(program);
    return refusal && RefuseToStart(mode, RefusalText(*refusal, field));
}

bool TFormMain::RefuseMissingReadDirectory(bool& made)
{
    const TBlockDirectoryCheck check = CheckBlockDirectory(ProgramOf(TBlockRun::ReadRun));
    made = check.Made;
    return check.Refusal &&
           RefuseToStart(TBlockRun::ReadRun, RefusalText(*check.Refusal, BlockDirField));
}

TBlockProgram TFormMain::ProgramOf(int mode) const
{
    TDeskRequest request;
    request.Command = mode == TBlockRun::ReadRun      ? TDeskCommand::ReadAll
                      : mode == TBlockRun::CompareRun ? TDeskCommand::Compare
                      : NextSetVersion.isEmpty()      ? TDeskCommand::WriteAll
                                                      : TDeskCommand::FastSetup;
    request.SetVersion = NextSetVersion;
    TBlockProgram program = BlockProgramOf(request, EditBlockDir->Path());
    // No one is there to see a compare started from the command line put a projector back: the
    // program closes at once.
    program.LeaveSourceOnAbort = mode == TBlockRun::CompareRun && Unattended;
    return program;
}

bool TFormMain::RunInProgress() const
{
    return Desk->BlockPrograms().Running();
}

QString TFormMain::RunInProgressWords() const
{
    return Run->Name + QStringLiteral(", ") + Run->Where();
}

bool TFormMain::RefusedBesideUnattendedRun(const QString& name)
{
    if (!RunInProgress() || !Unattended)
        return false;
    // No one is there to be asked, and the command line waits for the run it started.
    SeqLog(QStringLiteral("A block program started from the command line is running (%1): %2 "
                          "was not started.")
               .arg(RunInProgressWords(), name));
    return true;
}

bool TFormMain::MayReplaceRun(const QString& name)
{
    if (!RunMayGiveWay)
        RunMayGiveWay = Options.confirm(
            QStringLiteral("A block program is running (%1). Stop it and start %2?")
                .arg(RunInProgressWords(), name));
    return RunMayGiveWay;
}

void TFormMain::StartRun(int mode)
{
    DescribeRun(mode);
    Desk->BlockPrograms().Start(ProgramOf(mode));
    SetSeqRunning(true);
}

void TFormMain::FollowBlockPrograms()
{
    TDeskBlockPrograms& programs = Desk->BlockPrograms();
    TimerBlocks = &programs.Ticks();
    TimerBlocks->setInterval(Options.blocksIntervalMs);
    connect(&programs, &TDeskBlockPrograms::Started, this, [this](TBlockRun& run) {
        Run = &run;
        connect(Run, &TBlockRun::ProjectorInHand, this, &TFormMain::SetCurrentProjector);
        connect(Run, &TBlockRun::ReportedSourceCleared, this, [this] { SetReportedSource(0); });
        connect(Run, &TBlockRun::BlockLoaded, this,
                [this](const QStringList& lines) { LineView::SetLines(MemoBlock, lines); });
    });
    connect(&programs, &TDeskBlockPrograms::Logged, this, &TFormMain::SeqLog);
    connect(&programs, &TDeskBlockPrograms::TickBegins, this, [this](qint64 position) {
        ProgressBar1->setValue(int(
            qBound(qint64(ProgressBar1->minimum()), position, qint64(ProgressBar1->maximum()))));
    });
    connect(&programs, &TDeskBlockPrograms::Progress, this,
            [this](const TBlockProgramProgress& progress) {
                LabelBlockPrg->setText(
                    QStringLiteral("Projector:%1 Source:%2 Progress:%3 Mode:%4 Idle:%5")
                        .arg(progress.Projector)
                        .arg(progress.Source)
                        .arg(progress.Step)
                        .arg(progress.Mode)
                        .arg(progress.Idle));
            });
    connect(&programs, &TDeskBlockPrograms::Ended, this, &TFormMain::ShowRunEnd);
}

void TFormMain::ButtonStopPrgClick()
{
    Desk->BlockPrograms().Stop();
    SetSeqRunning(false);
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

void TFormMain::TimerBlocksTimer()
{
    Desk->BlockPrograms().Tick();
}

void TFormMain::ShowRunEnd(const TBlockProgramEnd& end)
{
    SetSeqRunning(false);
    if (end.Ending == TBlockRun::End::Interrupted)
        return;
    if (end.Ending == TBlockRun::End::Finished)
        ProgressBar1->setValue(ProgressBar1->maximum());
    if (end.ExitStatus == DeskExit::Done)
        CommandLineSetupPending = false;
    NoteRunOutcome(end.Outcome);
    if (end.Ending == TBlockRun::End::Stopped)
        return;
    // A compare started from the command line ends the program in any case, and so does a write
    // run that succeeded: no one waits for a box.
    const bool compare = end.Mode == TBlockRun::CompareRun;
    if (Unattended && (compare || (end.Mode == TBlockRun::WriteRun && end.Succeeded))) {
        close();
        return;
    }
    // The operator sees a halt in the log; a run that no one watched gives the window back with
    // a box.
    if (end.Ending == TBlockRun::End::Halted && !Unattended)
        return;
    if (!end.Succeeded)
        SetUnattended(false);
    Options.message(end.Succeeded ? TMessageKind::Information : TMessageKind::Error, end.Report);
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
    CommandLineRun = ProgramOf(mode).Name;
    RunOutcome.clear();
    CommandLineSetupPending = true;
}

bool TFormMain::MayCloseDuringRun()
{
    return Unattended || !TimerBlocks->isActive() || !Run || Run->SeqMode != TBlockRun::WriteRun ||
           Options.confirm("Blocks are being written to the projectors. Stop the run and close "
                           "Quorvane?");
}

void TFormMain::NoteInterruptedRun()
{
    Desk->BlockPrograms().Interrupt(QStringLiteral("the window was closed"));
}

void TFormMain::KeepRunJournal()
{
    if (Options.runJournal.isEmpty())
        return;
    Desk->BlockPrograms().KeepRunJournal(Options.runJournal);
    connect(&Desk->BlockPrograms(), &TDeskBlockPrograms::JournalWriteFailed, this,
            [this](const QString& fileName, const QString& reason) {
                LogNotice(QStringLiteral("RUN JOURNAL: %1 cannot be written (%2); a run cut short "
                                         "will not be told at the next start")
                              .arg(QDir::toNativeSeparators(fileName), reason));
            });
    // The journal of a line that another program holds now may be that program's, of a run under
    // way: only the holder of a line tells its journal.
    if (LineHeldByAnother())
        return;
    CutShortRun = TRunJournal::TakeLeftOver(Options.runJournal);
    if (!CutShortRun.isEmpty())
        SeqLog(CutShortRun);
}

void TFormMain::ShowCutShortRun()
{
    if (CutShortRun.isEmpty())
        return;
    // An unattended start never waits for a box.
    if (Unattended)
        Options.printError(QStringLiteral("quorvane: ") + CutShortRun);
    else
        Options.message(TMessageKind::Information, CutShortRun);
    CutShortRun.clear();
}
