// Scan of the line (menu "Tools", "Scan projectors..."): which addresses answer, and with which
// source.
//
// Every address 1..16 in turn is asked for its source record through the send queue, like any
// command. A projector that is there acknowledges within milliseconds, so the scan waits a short
// while for the acknowledgement instead of the link's full time-out, then gives the wait up
// itself. Before it asks the next address it waits until the line has been quiet for a while and
// drops what still comes in meanwhile, so that a late answer is never taken for the next
// address's. Should a late answer come later still, the source record that follows its
// acknowledgement names its projector: the acknowledgement is then known to be another's, and the
// address is asked once more. The scan never runs alongside a block program, and leaves ErrorFlag
// as it found it.

#include "FMain.h"
#include "LineView.h"
#include "ScanDialog.h"
#include "UBarco.h"
#include "UTools.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>

void TFormMain::BuildScan()
{
    ScanProjectors1 = Tools1->addAction(QStringLiteral("S&can projectors..."));
    connect(ScanProjectors1, &QAction::triggered, this, &TFormMain::ScanProjectors1Click);
    TimerScan = new QTimer(this);
    TimerScan->setInterval(Options.sendIntervalMs);
    connect(TimerScan, &QTimer::timeout, this, &TFormMain::TimerScanTimer);
    connect(this, &TFormMain::FrameAnswered, this, [this](int frame, bool acknowledged) {
        if (Scan.phase == TLineScan::Phase::AwaitAck && frame == Scan.frame && !acknowledged)
            Scan.refused = true;
    });
}

void TFormMain::ScanProjectors1Click()
{
    if (!ScanDialog)
        ScanDialog = new TScanDialog(this);
    // Opened again, the dialog shows the last scan's result; "Scan again" asks the line anew.
    const bool scanned = Scan.Running() || Scan.end != TLineScan::End::None;
    if (!scanned && !StartScan())
        return;
    ScanDialog->show();
    ScanDialog->raise();
    ScanDialog->activateWindow();
}

bool TFormMain::StartScan()
{
    if (Scan.Running())
        return false;
    if (TimerBlocks->isActive()) {
        Options.message(TMessageKind::Error,
                        QStringLiteral("The projectors can not be scanned while a block program "
                                       "runs. Scan them when it has ended."));
        return false;
    }
    Scan = TLineScan{};
    Scan.errorFlagAtStart = ErrorFlag;
    Scan.address = 1;
    Scan.phase = TLineScan::Phase::WaitLine;
    Log(QStringLiteral("SCAN: asking projectors 1 to %1").arg(TLineScan::AddressCount));
    TimerScan->start();
    TimerScanTimer();
    emit ScanChanged();
    return true;
}

void TFormMain::CancelScan()
{
    if (!Scan.Running())
        return;
    if (Scan.phase == TLineScan::Phase::WaitLine) {
        EndScan(TLineScan::End::Cancelled);
        return;
    }
    Scan.cancelling = true;
    emit ScanChanged();
}

bool TFormMain::RefusedWhileScanning()
{
    if (!Scan.Running())
        return false;
    Options.message(TMessageKind::Error,
                    QStringLiteral("A block program can not start while the projectors are "
                                   "scanned. Start it when the scan has ended."));
    return true;
}

void TFormMain::TimerScanTimer()
{
    switch (Scan.phase) {
    case TLineScan::Phase::Off:
        return;
    case TLineScan::Phase::WaitLine:
        // Frames of the operator go first; the question goes out on an idle line.
        if (AwaitedAnswers == 0 && RxBuffer.isEmpty() && LineView::LineCount(MemoSendQueue) == 0)
            AskScanAddress();
        return;
    case TLineScan::Phase::AwaitAck:
        if (!ScanQuestionSent())
            return;
        ++Scan.ticks;
        if (AwaitedAnswers == 0) { // acknowledged, with ACK or NAK
            if (Scan.refused) {
                EndScanAddress(TScanReply::Refused);
                EnterScanQuiet();
            } else if (Scan.recordSeen) {
                EndScanAddress(TScanReply::Answered);
                NextScanAddress();
            } else if (Scan.otherRecordSeen) {
                AskScanAddressAgain();
            } else {
                Scan.phase = TLineScan::Phase::AwaitRecord;
                Scan.ticks = 0;
            }
        } else if (Scan.ticks >= ScanAckWaitTicks) {
            // Nobody there: give the wait up rather than let the link run into its time-out.
            SetAwaitedAnswers(0);
            SetTimeoutCounter(TimeoutResetTicks);
            Log(QStringLiteral("SCAN: no answer from projector %1").arg(Scan.address));
            EndScanAddress(TScanReply::NoAnswer);
            EnterScanQuiet();
        }
        return;
    case TLineScan::Phase::AwaitRecord:
        ++Scan.ticks;
        if (Scan.recordSeen) {
            EndScanAddress(TScanReply::Answered);
            NextScanAddress();
        } else if (Scan.otherRecordSeen) {
            AskScanAddressAgain();
        } else if (Scan.ticks >= ScanRecordWaitTicks) {
            Log(QStringLiteral("SCAN: no source record from projector %1").arg(Scan.address));
            EndScanAddress(TScanReply::NoRecord);
            EnterScanQuiet();
        }
        return;
    case TLineScan::Phase::Quiet:
        // A frame of the operator sent meanwhile is the link's: its answer is not dropped.
        if (AwaitedAnswers != 0 || LineView::LineCount(MemoSendQueue) != 0) {
            Scan.ticks = 0;
            return;
        }
        if (++Scan.ticks >= ScanQuietTicks)
            NextScanAddress();
        return;
    }
}

void TFormMain::AskScanAddress()
{
    Scan.phase = TLineScan::Phase::AwaitAck;
    Scan.ticks = 0;
    Scan.recordSeen = false;
    Scan.otherRecordSeen = false;
    Scan.source = 0;
    Scan.refused = false;
    QueueFrame(UBarco::BuildCommand(UBarco::Byte(Scan.address), UBarco::Cmd::ReadSourceRecord, 0, 0,
                                    0, 0));
    Scan.frame = QueuedFrames;
    ScanQuestionSent();
    if (Scan.Running())
        emit ScanChanged();
}

bool TFormMain::ScanQuestionSent()
{
    if (FrameOnLine == Scan.frame)
        return true;
    // Not sent yet: the port is still being opened (a network serial server connecting), and the
    // question waits in the queue; or it was dropped, for there is no open port to send it.
    if (!FrameOutstanding(Scan.frame))
        EndScan(TLineScan::End::PortClosed);
    return false;
}

void TFormMain::AskScanAddressAgain()
{
    // Once only: an address whose answers keep naming another address is not asked forever.
    if (Scan.askedAgain) {
        Log(QStringLiteral("SCAN: no source record from projector %1").arg(Scan.address));
        EndScanAddress(TScanReply::NoRecord);
        EnterScanQuiet();
        return;
    }
    Log(QStringLiteral("SCAN: the answer was another projector's, asking projector %1 again")
            .arg(Scan.address));
    Scan.askedAgain = true;
    Scan.askAgain = true;
    EnterScanQuiet();
}

void TFormMain::EndScanAddress(TScanReply reply)
{
    TScanResult& result = Scan.Result(Scan.address);
    result.reply = reply;
    result.source = reply == TScanReply::Answered ? Scan.source : 0;
}

void TFormMain::EnterScanQuiet()
{
    Scan.phase = TLineScan::Phase::Quiet;
    Scan.ticks = 0;
    // What the address began to answer will not be completed in time: it is dropped, so that the
    // link does not run into its time-out over it.
    if (!RxBuffer.isEmpty()) {
        Log(QStringLiteral("SCAN: dropped ") + UTools::BytesToHexLine(RxBuffer));
        RxBuffer.clear();
        SetTimeoutCounter(TimeoutResetTicks);
    }
    emit ScanChanged();
}

void TFormMain::NextScanAddress()
{
    if (Scan.cancelling) {
        EndScan(TLineScan::End::Cancelled);
        return;
    }
    if (Scan.askAgain) {
        Scan.askAgain = false;
    } else if (Scan.address >= TLineScan::AddressCount) {
        EndScan(TLineScan::End::Complete);
        return;
    } else {
        ++Scan.address;
        Scan.askedAgain = false;
    }
    Scan.phase = TLineScan::Phase::WaitLine;
    TimerScanTimer();
    if (Scan.phase == TLineScan::Phase::WaitLine)
        emit ScanChanged();
}

void TFormMain::EndScan(TLineScan::End end)
{
    Scan.phase = TLineScan::Phase::Off;
    Scan.end = end;
    Scan.cancelling = false;
    TimerScan->stop();
    SetErrorFlag(Scan.errorFlagAtStart);
    const int present = Scan.Present();
    switch (end) {
    case TLineScan::End::Complete:
        Log(QStringLiteral("SCAN: finished, %1 of %2 addresses answered")
                .arg(present)
                .arg(TLineScan::AddressCount));
        break;
    case TLineScan::End::Cancelled:
        Log(QStringLiteral("SCAN: cancelled after %1 addresses, %2 answered")
                .arg(Scan.Done())
                .arg(present));
        break;
    case TLineScan::End::PortClosed:
        Log(QStringLiteral("SCAN: stopped, the port is not open"));
        break;
    case TLineScan::End::None:
        break;
    }
    emit ScanChanged();
}

void TFormMain::NoteScanSourceRecord(int addr, int source)
{
    const bool asked =
        Scan.phase == TLineScan::Phase::AwaitAck || Scan.phase == TLineScan::Phase::AwaitRecord;
    if (!asked)
        return;
    if (addr != Scan.address) {
        Scan.otherRecordSeen = true;
        return;
    }
    Scan.recordSeen = true;
    Scan.source = source;
}

bool TFormMain::DropsLateScanAnswer()
{
    if (Scan.phase != TLineScan::Phase::Quiet || AwaitedAnswers != 0)
        return false;
    Log(QStringLiteral("SCAN: late answer dropped"));
    Scan.ticks = 0;
    return true;
}
