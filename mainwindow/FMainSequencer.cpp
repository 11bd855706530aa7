// Block programs: read all sources into a directory of block files, write all sources from one.
//
// Each start makes a run of its own (TBlockRun), which takes one step per tick of TimerBlocks. The
// window shows what the run reports: its log lines in the block program log and the event
// monitor, its position in the status line and the progress bar, the projector in hand as the
// current projector, and at its end a message box, or the closing of the program after a run
// started from the command line.

#include "BlockRun.h"
#include "BrowseEdit.h"
#include "FMain.h"
#include "Line.h"
#include "LineView.h"
#include "RunJournal.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

namespace
{

QString Quoted(const QString& text)
{
    return QChar('"') + text + QChar('"');
}

// The caption of the block directory field, for the texts that name it.
const QString BlockDirField = QStringLiteral("Directory for block files");

} // namespace

void TFormMain::ButtonReadAllClick()
{
    const auto forget = qScopeGuard([this] { RunMayGiveWay = false; });
    const QString directory = EditBlockDir->Path();
    const bool missing = !QFileInfo::exists(directory);
    const QString name = StartingRunName(TBlockRun::ReadRun);
    if (RefusedWhileScanning() || RefusedBesideUnattendedRun(name) ||
        RefuseEmptyRange(TBlockRun::ReadRun) ||
        RefuseEmptyDirectory(TBlockRun::ReadRun, directory, BlockDirField) ||
        (RunInProgress() && !MayReplaceRun(name)) || RefuseMissingReadDirectory())
        return;
    LineView::SetLines(MemoLogBlocks, {"Reading all Blocks to " + directory});
    LogToDisk(QStringLiteral("blocks"), LineView::Line(MemoLogBlocks, 0));
    if (missing)
        SeqLog("Made the directory " + Quoted(directory));
    StartRun(TBlockRun::ReadRun);
}

void TFormMain::ButtonWriteAllClick()
{
    const auto forget = qScopeGuard([this] { RunMayGiveWay = false; });
    const QString name = StartingRunName(TBlockRun::WriteRun);
    if (RefusedWhileScanning() || RefusedBesideUnattendedRun(name) ||
        RefuseEmptyRange(TBlockRun::WriteRun) ||
        RefuseEmptyDirectory(TBlockRun::WriteRun, EditBlockDir->Path(), BlockDirField))
        return;
    // While a run is in progress, the question whether to stop it stands for the confirmation.
    if (!Unattended &&
        !(RunInProgress() ? MayReplaceRun(name)
                          : Options.confirm("Are you sure to write all blocks to the projectors ?")))
        return;
    LineView::SetLines(MemoLogBlocks, {"Writing all Blocks from " + EditBlockDir->Path()});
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
    if (FirstRangeAddress() <= LastRangeAddress())
        return false;
    // A run over no projector would report success without having read or written anything.
    return RefuseToStart(mode, QStringLiteral("No projector in the range %1 to %2: nothing was "
                                              "read or written.")
                                   .arg(FirstProjector)
                                   .arg(LastProjector));
}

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

bool TFormMain::RefuseMissingReadDirectory()
{
    const QString directory = EditBlockDir->Path();
    if (QFileInfo(directory).isDir())
        return false;
    // Every block of the run would fail to be saved, one after the other.
    if (QFileInfo::exists(directory))
        return RefuseToStart(
            TBlockRun::ReadRun,
            QStringLiteral("\"%1\" is not a directory. Nothing was read.").arg(directory));
    if (QDir().mkpath(directory))
        return false;
    return RefuseToStart(TBlockRun::ReadRun,
                         QStringLiteral("The directory \"%1\" does not exist and can not be "
                                        "made. Nothing was read.")
                             .arg(directory));
}

bool TFormMain::RunInProgress() const
{
    return Run && Run->Running();
}

QString TFormMain::StartingRunName(int mode) const
{
    return !NextRunName.isEmpty() ? NextRunName : TBlockRun::ModeName(mode);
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
    const QString name = StartingRunName(mode);
    if (Run) {
        // A run still in progress gives way, and says where it was interrupted; its object goes
        // once the event loop has it, as this may be called while it is at work.
        Run->Interrupt(Run->Name + QStringLiteral(" gave way to ") + name);
        Run->disconnect(this);
        Run->deleteLater();
    }
    Run = new TBlockRun(*Line, mode, FirstRangeAddress(), LastRangeAddress(), EditBlockDir->Path(),
                        this);
    Run->Name = name;
    Run->BlockAnswerWaitMs = TLine::TimeoutResetTicks * Options.sendIntervalMs;
    // No one is there to see a compare started from the command line put a projector back: the
    // program closes at once.
    Run->LeaveSourceOnAbort = mode == TBlockRun::CompareRun && Unattended;
    connect(Run, &TBlockRun::Logged, this, &TFormMain::SeqLog);
    connect(Run, &TBlockRun::TickBegins, this, [this](int projector, int, int step) {
        // In 64 bits: a range read from the settings may start far from the addresses.
        const qint64 position = qint64(projector) * TBlockRun::StepsPerProjector + step;
        ProgressBar1->setValue(int(
            qBound(qint64(ProgressBar1->minimum()), position, qint64(ProgressBar1->maximum()))));
    });
    connect(Run, &TBlockRun::Progress, this,
            [this, run = Run](int projector, int source, int step, int idle) {
                LabelBlockPrg->setText(
                    QStringLiteral("Projector:%1 Source:%2 Progress:%3 Mode:%4 Idle:%5")
                        .arg(projector)
                        .arg(source)
                        .arg(step)
                        .arg(run->SeqMode)
                        .arg(idle));
            });
    connect(Run, &TBlockRun::ProjectorInHand, this, &TFormMain::SetCurrentProjector);
    connect(Run, &TBlockRun::ReportedSourceCleared, this, [this] { SetReportedSource(0); });
    connect(Run, &TBlockRun::BlockLoaded, this,
            [this](const QStringList& lines) { LineView::SetLines(MemoBlock, lines); });
    connect(Run, &TBlockRun::Ended, this, &TFormMain::ShowRunEnd);
    if (Journal)
        Journal->Follow(*Run);
    Run->Start();
    SetSeqRunning(true);
}

void TFormMain::ButtonStopPrgClick()
{
    if (Run)
        Run->Stop();
    SetSeqRunning(false);
}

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
    if (Run)
        Run->Tick();
}

void TFormMain::ShowRunEnd()
{
    SetSeqRunning(false);
    const TBlockRun::End end = Run->Ending;
    if (end == TBlockRun::End::Interrupted)
        return;
    if (end == TBlockRun::End::Finished)
        ProgressBar1->setValue(ProgressBar1->maximum());
    if (Run->Succeeded())
        CommandLineSetupPending = false;
    NoteRunOutcome(Run->Outcome);
    if (end == TBlockRun::End::Stopped)
        return;
    // A compare started from the command line ends the program in any case, and so does a write
    // run that succeeded: no one waits for a box.
    const bool compare = Run->SeqMode == TBlockRun::CompareRun;
    if (Unattended && (compare || (Run->SeqMode == TBlockRun::WriteRun && Run->Succeeded()))) {
        close();
        return;
    }
    // The operator sees a halt in the log; a run that no one watched gives the window back with
    // a box.
    if (end == TBlockRun::End::Halted && !Unattended)
        return;
    if (!Run->Succeeded())
        SetUnattended(false);
    Options.message(Run->Succeeded() ? TMessageKind::Information : TMessageKind::Error,
                    Run->Report);
}

void TFormMain::NoteRunOutcome(const QString& outcome)
{
    if (!CommandLineRun.isEmpty() && RunOutcome.isEmpty())
        RunOutcome = outcome;
}

void TFormMain::DescribeRun(int mode)
{
    if (CommandLineRun.isEmpty())
        return;
    CommandLineRun = StartingRunName(mode);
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
    if (Run)
        Run->Interrupt(QStringLiteral("the window was closed"));
}

void TFormMain::KeepRunJournal()
{
    if (Options.runJournal.isEmpty())
        return;
    Journal = new TRunJournal(Options.runJournal, this);
    connect(Journal, &TRunJournal::WriteFailed, this,
            [this](const QString& fileName, const QString& reason) {
                Line->Log(QStringLiteral("RUN JOURNAL: %1 cannot be written (%2); a run cut short "
                                         "will not be told at the next start")
                              .arg(QDir::toNativeSeparators(fileName), reason));
            });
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
