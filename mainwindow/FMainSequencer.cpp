// Block programs: read all sources into a directory of block files, write all sources from one.
//
// Once per tick the sequencer takes one step of a fourteen-step cycle per projector: it clicks one
// of the block editor's buttons for the projector in hand, waits a fixed number of ticks, or waits
// until the link and the answer decoder show that the projector has answered. It never builds a
// frame itself.

#include "BlockFile.h"
#include "BrowseEdit.h"
#include "FMain.h"
#include "LineView.h"

#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace
{

constexpr int ReadRun = 1;
constexpr int WriteRun = 2;
constexpr int FirstSource = 3;
constexpr int SecondSource = 93;
constexpr int StepsPerProjector = 14;
// Ticks that one projector may take; the next one aborts the run.
constexpr int IdleLimit = 30;

QString Quoted(const QString& text)
{
    return QChar('"') + text + QChar('"');
}

QString BlockCount(int count)
{
    return count == 1 ? QStringLiteral("1 block was") : QStringLiteral("%1 blocks were").arg(count);
}

} // namespace

void TFormMain::ButtonReadAllClick()
{
    LineView::SetLines(MemoLogBlocks, {"Reading all Blocks to " + EditBlockDir->Path()});
    StartRun(ReadRun);
}

void TFormMain::ButtonWriteAllClick()
{
    if (!Unattended && !Options.confirm("Are you sure to write all blocks to the projectors ?"))
        return;
    LineView::SetLines(MemoLogBlocks, {"Writing all Blocks from " + EditBlockDir->Path()});
    StartRun(WriteRun);
}

void TFormMain::StartRun(int mode)
{
    SeqProjector = FirstProjector;
    SeqSource = FirstSource;
    SeqMode = mode;
    SeqStep = 0;
    SeqIdle = 0;
    SeqFailedBlocks = 0;
    SetCurrentProjector(SeqProjector);
    SetErrorFlag(false);
    SetSeqRunning(true);
}

void TFormMain::ButtonStopPrgClick()
{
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
}

void TFormMain::TimerBlocksTimer()
{
    ++SeqIdle;
    ProgressBar1->setValue(qBound(ProgressBar1->minimum(),
                                  SeqProjector * StepsPerProjector + SeqStep,
                                  ProgressBar1->maximum()));
    if (SeqIdle > IdleLimit) {
        SetErrorFlag(true);
        SeqLog("TIMEOUT!");
    }
    if (ErrorFlag) {
        SeqLog("ERRORFLAG set, program aborted!");
        SetSeqRunning(false);
        SetUnattended(false);
        Options.message(TMessageKind::Error,
                        SeqMode == ReadRun
                            ? "Error while reading blocks from projectors, please try again!"
                            : "Error while writing blocks to projectors, please try again!");
    } else {
        TakeSeqStep();
    }
    // A run that was aborted or halted in this tick has not finished, whatever the range says.
    if (TimerBlocks->isActive() && SeqProjector > LastProjector)
        FinishRun();
    LabelBlockPrg->setText(QStringLiteral("Projector:%1 Source:%2 Progress:%3 Mode:%4 Idle:%5")
                               .arg(SeqProjector)
                               .arg(SeqSource)
                               .arg(SeqStep)
                               .arg(SeqMode)
                               .arg(SeqIdle));
}

void TFormMain::TakeSeqStep()
{
    switch (SeqStep) {
    case 0:
        SeqLog(QStringLiteral("Processing Projector %1").arg(SeqProjector));
        SeqStep = 1;
        break;
    case 1:
    case 8:
        SeqLog(QStringLiteral("Set Source %1").arg(SeqSource));
        SetReportedSource(0);
        ButtonRCUClick(SeqSource == FirstSource ? ButtonSetSource3 : ButtonSetSource93);
        ++SeqStep;
        break;
    case 5:
    case 12:
        if (AwaitedAnswers != 0)
            return;
        SeqLog("Read Source");
        ButtonRCUClick(ButtonReadSource);
        ++SeqStep;
        break;
    case 6:
        if (ReportedSource != SeqSource)
            return;
        if (SeqMode == ReadRun)
            RequestBlock();
        else if (!SendBlockFile())
            return;
        SeqStep = 7;
        break;
    case 7:
        if (SeqMode == WriteRun)
            CheckBlockAccepted();
        else if (!KeepReceivedBlock())
            return;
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
    BlockReceived = false;
    ButtonRCUClick(ButtonReadBlock);
}

bool TFormMain::SendBlockFile()
{
    const QString fileName = BlockFile::FileName(EditBlockDir->Path(), SeqProjector, SeqSource);
    if (!QFileInfo(fileName).isFile()) {
        SeqLog("ERROR, can not find file " + Quoted(fileName));
        SetErrorFlag(true);
        SetSeqRunning(false);
        return false;
    }
    QString reason;
    if (!LoadBlockFile(fileName, reason)) {
        SeqLog("ERROR, can not read file " + Quoted(fileName) + ": " + reason);
        return false;
    }
    SeqNakCountAtWrite = NakCount;
    ButtonWriteBlockClick();
    SeqLog("Block readed from " + Quoted(fileName) + ", writting to Projector");
    return true;
}

bool TFormMain::KeepReceivedBlock()
{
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
        SeqLog("ERROR, can not write file " + Quoted(fileName) + ": " + reason);
        return false;
    }
    SeqLog("Block written to " + Quoted(fileName));
    return true;
}

void TFormMain::CheckBlockAccepted()
{
    // Both pieces of the block write must have gone out and been answered, neither with a NAK.
    const bool accepted = AwaitedAnswers == 0 && LineView::LineCount(MemoSendQueue) == 0 &&
                          NakCount == SeqNakCountAtWrite;
    if (accepted) {
        SeqLog("Block transfered");
    } else {
        SeqLog(QStringLiteral("ERROR, block not accepted by Projector %1 Source %2")
                   .arg(SeqProjector)
                   .arg(SeqSource));
        ++SeqFailedBlocks;
    }
}

void TFormMain::FinishRun()
{
    SeqLog("Finished");
    SetSeqRunning(false);
    ProgressBar1->setValue(ProgressBar1->maximum());
    if (SeqFailedBlocks > 0) {
        SetUnattended(false);
        Options.message(
            TMessageKind::Error,
            SeqMode == ReadRun
                ? "Error while reading blocks from projectors: " + BlockCount(SeqFailedBlocks) +
                      " not received, please try again!"
                : "Error while writing blocks to projectors: " + BlockCount(SeqFailedBlocks) +
                      " not accepted, please try again!");
    } else if (SeqMode == ReadRun) {
        Options.message(TMessageKind::Information, "All projectors successfully readed!");
    } else {
        CommandLineSetupPending = false;
        if (Unattended)
            close();
        else
            Options.message(TMessageKind::Information, "All projectors successfully updated!");
    }
}
