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
// address is asked once more.
//
// An address counts as present only when its answer came clean: bytes that were no answer (a
// byte taken as acknowledgement that is neither ACK nor NAK, a record failing its checksum)
// while it was waited for make its answer one that cannot be told from noise. Such bytes, and
// bytes dropped in the quiet time that are no late answer, are counted, and the scan's result says
// that the line is noisy.
//
// A frame the operator sends during the scan is the link's, and so is its answer, which may
// come in pieces: the scan neither drops bytes nor asks the next address while it may still come.
// The scan never runs alongside a block program. It leaves ErrorFlag as it found it unless the
// operator changed it, or a frame of the operator set it, meanwhile.

#include "FMain.h"
#include "Line.h"
#include "LineView.h"
#include "ScanDialog.h"
#include "UBarco.h"
#include "UTools.h"

#include <QAction>
#include <QCheckBox>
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
    Line->SetReceiveFilter([this](const QByteArray& chunk) { return ScanDropsChunk(chunk); });
    connect(Line, &TLine::StrayBytes, this, &TFormMain::NoteScanStrayBytes);
    connect(Line, &TLine::FrameAnswered, this, [this](int frame, bool acknowledged) {
        if (Scan.phase == TLineScan::Phase::AwaitAck && frame == Scan.frame) {
            Scan.answered = true;
            Scan.refused = !acknowledged;
        }
    });
    connect(CheckBoxErrorFlag, &QCheckBox::clicked, this, [this] {
        if (Scan.Running())
            Scan.errorFlagKept = true;
    });
    connect(Line, &TLine::ErrorFlagSet, this, [this] {
        if (!Scan.Running())
            return;
        WatchOperatorFrames();
        if (Scan.operatorAnswer)
            Scan.errorFlagKept = true;
    });
}

namespace
{

// A late answer: acknowledgement bytes, then nothing but whole records that pass their check.
bool IsLateAnswer(const QByteArray& chunk)
{
    using UBarco::RecordSize;
    qsizetype at = 0;
    while (at < chunk.size() &&
           (quint8(chunk[at]) == UBarco::Ack || quint8(chunk[at]) == UBarco::Nak))
        ++at;
    if ((chunk.size() - at) % RecordSize != 0)
        return false;
    for (; at < chunk.size(); at += RecordSize) {
        const QByteArray record = chunk.mid(at, RecordSize);
        if (UBarco::Checksum(record.first(RecordSize - 1)) != quint8(record[RecordSize - 1]))
            return false;
    }
    return true;
}

} // namespace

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
    Scan.errorFlagAtStart = Line->ErrorFlag;
    Scan.frameSeen = Line->FrameOnLine;
    // What the link is busy with is the operator's.
    Scan.operatorAnswer = Line->AwaitedAnswers != 0 || !Line->RxBuffer.isEmpty();
    Scan.address = 1;
    Scan.phase = TLineScan::Phase::WaitLine;
    Line->Log(QStringLiteral("SCAN: asking projectors 1 to %1").arg(TLineScan::AddressCount));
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
    if (!Scan.Running())
        return;
    WatchOperatorFrames();
    const bool linkBusy =
        Line->AwaitedAnswers != 0 || !Line->RxBuffer.isEmpty() || Line->SendQueue.size() != 0;
    if (Scan.operatorAnswer) {
        ++Scan.operatorTicks;
        Scan.operatorIdleTicks = linkBusy ? 0 : Scan.operatorIdleTicks + 1;
        if (Scan.operatorIdleTicks >= ScanRecordWaitTicks ||
            Scan.operatorTicks > TLine::TimeoutResetTicks + ScanRecordWaitTicks)
            Scan.operatorAnswer = false;
    }
    switch (Scan.phase) {
    case TLineScan::Phase::Off:
        return;
    case TLineScan::Phase::WaitLine:
        // Frames of the operator and their answers go first; the question goes out on an idle
        // line. Bytes held then are nobody's.
        if (Scan.operatorAnswer || Line->AwaitedAnswers != 0 || Line->SendQueue.size() != 0)
            return;
        DropHeldBytes();
        AskScanAddress();
        return;
    case TLineScan::Phase::AwaitAck:
        if (!ScanQuestionSent())
            return;
        ++Scan.ticks;
        if (Scan.stray) {
            EndScanAddressInNoise();
        } else if (Scan.answered) {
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
            GiveUpScanQuestion();
            Line->Log(QStringLiteral("SCAN: no answer from projector %1").arg(Scan.address));
            EndScanAddress(TScanReply::NoAnswer);
            EnterScanQuiet();
        }
        return;
    case TLineScan::Phase::AwaitRecord:
        ++Scan.ticks;
        if (Scan.stray) {
            EndScanAddressInNoise();
        } else if (Scan.recordSeen) {
            EndScanAddress(TScanReply::Answered);
            NextScanAddress();
        } else if (Scan.otherRecordSeen) {
            AskScanAddressAgain();
        } else if (Scan.ticks >= ScanRecordWaitTicks) {
            Line->Log(QStringLiteral("SCAN: no source record from projector %1").arg(Scan.address));
            EndScanAddress(TScanReply::NoRecord);
            EnterScanQuiet();
        }
        return;
    case TLineScan::Phase::Quiet:
        // A frame of the operator sent meanwhile is the link's: its answer is not dropped.
        if (Scan.operatorAnswer || linkBusy) {
            Scan.ticks = 0;
            return;
        }
        if (++Scan.ticks >= ScanQuietTicks || ++Scan.quietTicks >= ScanQuietLimitTicks)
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
    Scan.answered = false;
    Scan.refused = false;
    Scan.stray = false;
    Line->QueueFrame(UBarco::BuildCommand(UBarco::Byte(Scan.address), UBarco::Cmd::ReadSourceRecord, 0, 0,
                                    0, 0));
    Scan.frame = Line->QueuedFrames;
    ScanQuestionSent();
    if (Scan.Running())
        emit ScanChanged();
}

bool TFormMain::ScanQuestionSent()
{
    if (Line->FrameOnLine == Scan.frame)
        return true;
    // Not sent yet: the port is still being opened (a network serial server connecting), and the
    // question waits in the queue; or it was dropped, for there is no open port to send it.
    if (!Line->FrameOutstanding(Scan.frame))
        EndScan(TLineScan::End::PortClosed);
    return false;
}

void TFormMain::GiveUpScanQuestion()
{
    // Nobody there, or nobody to be told from the noise: the wait is given up rather than let the
    // link run into its time-out. The frame awaited is the question, for one frame is on the line
    // at a time.
    if (Scan.answered || Line->AwaitedAnswers == 0)
        return;
    Line->SetAwaitedAnswers(0);
    Line->SetTimeoutCounter(TLine::TimeoutResetTicks);
}

void TFormMain::EndScanAddressInNoise()
{
    GiveUpScanQuestion();
    Line->Log(QStringLiteral("SCAN: the line is noisy, no clear answer from projector %1")
            .arg(Scan.address));
    EndScanAddress(TScanReply::Noise);
    EnterScanQuiet();
}

void TFormMain::AskScanAddressAgain()
{
    // Once only: an address whose answers keep naming another address is not asked forever.
    if (Scan.askedAgain) {
        Line->Log(QStringLiteral("SCAN: no source record from projector %1").arg(Scan.address));
        EndScanAddress(TScanReply::NoRecord);
        EnterScanQuiet();
        return;
    }
    Line->Log(QStringLiteral("SCAN: the answer was another projector's, asking projector %1 again")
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
    Scan.quietTicks = 0;
    // What the address began to answer will not be completed in time: it is dropped, so that the
    // link does not run into its time-out over it.
    if (!Scan.operatorAnswer)
        DropHeldBytes();
    emit ScanChanged();
}

void TFormMain::DropHeldBytes()
{
    if (Line->RxBuffer.isEmpty())
        return;
    Line->Log(QStringLiteral("SCAN: dropped ") + UTools::BytesToHexLine(Line->RxBuffer));
    Scan.strayBytes += int(Line->RxBuffer.size());
    Line->RxBuffer.clear();
    Line->SetTimeoutCounter(TLine::TimeoutResetTicks);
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
    if (!Scan.errorFlagKept)
        Line->SetErrorFlag(Scan.errorFlagAtStart);
    const int present = Scan.Present();
    const QString noise =
        Scan.strayBytes > 0
            ? QStringLiteral("; the line is noisy: %1 bytes nobody asked for").arg(Scan.strayBytes)
            : QString();
    switch (end) {
    case TLineScan::End::Complete:
        Line->Log(QStringLiteral("SCAN: finished, %1 of %2 addresses answered")
                .arg(present)
                .arg(TLineScan::AddressCount) +
            noise);
        break;
    case TLineScan::End::Cancelled:
        Line->Log(QStringLiteral("SCAN: cancelled after %1 addresses, %2 answered")
                .arg(Scan.Done())
                .arg(present) +
            noise);
        break;
    case TLineScan::End::PortClosed:
        Line->Log(QStringLiteral("SCAN: stopped, the port is not open"));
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

bool TFormMain::ScanDropsChunk(const QByteArray& chunk)
{
    if (!Scan.Running())
        return false;
    WatchOperatorFrames();
    if (Scan.operatorAnswer) {
        Scan.operatorIdleTicks = 0;
        return false;
    }
    if (Scan.phase != TLineScan::Phase::Quiet || Line->AwaitedAnswers != 0)
        return false;
    if (IsLateAnswer(chunk)) {
        Line->Log(QStringLiteral("SCAN: late answer dropped"));
    } else {
        Line->Log(QStringLiteral("SCAN: dropped %1 bytes nobody asked for").arg(chunk.size()));
        Scan.strayBytes += int(chunk.size());
    }
    Scan.ticks = 0;
    return true;
}

void TFormMain::NoteScanStrayBytes(int n)
{
    if (!Scan.Running() || n == 0)
        return;
    Scan.strayBytes += n;
    if (Scan.phase == TLineScan::Phase::AwaitAck || Scan.phase == TLineScan::Phase::AwaitRecord)
        Scan.stray = true;
}

void TFormMain::WatchOperatorFrames()
{
    if (Line->FrameOnLine == Scan.frameSeen)
        return;
    Scan.frameSeen = Line->FrameOnLine;
    if (Line->FrameOnLine == Scan.frame)
        return;
    Scan.operatorAnswer = true;
    Scan.operatorTicks = 0;
    Scan.operatorIdleTicks = 0;
}
