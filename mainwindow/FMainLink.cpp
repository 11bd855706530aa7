// Send queue, send tick, data event, acknowledgement step and traffic log.
//
// One frame is on the line at a time: the send tick sends line 0 of the send queue only while no
// acknowledgement is awaited, and counts down while an acknowledgement or a started answer is
// outstanding. Received bytes collect in RxBuffer; while an acknowledgement is awaited they are
// taken one by one as acknowledgement bytes, otherwise the record step (FMainDecoder.cpp) reads
// them as answers.

#include "CommPortDriver.h"
#include "ControlTag.h"
#include "FMain.h"
#include "LineView.h"
#include "TickGrid.h"
#include "UBarco.h"
#include "UTools.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

namespace
{

using UBarco::Ack;
using UBarco::Nak;
constexpr int LogLineLimit = 100;
constexpr int HighestPortNumber = 16;

} // namespace

void TFormMain::QueueFrame(const QByteArray& frame)
{
    const QString line = UTools::BytesToHexLine(frame);
    LineView::Append(MemoSendQueue, line);
    ++QueuedFrames;
    Log(QStringLiteral("ADD: ") + line);
    TimerSendTimer();
}

void TFormMain::Log(const QString& line)
{
    LineView::InsertFirst(MemoLog, line);
    LogToDisk(QStringLiteral("link"), line);
    while (LineView::LineCount(MemoLog) > LogLineLimit)
        LineView::RemoveLast(MemoLog);
}

quint8 TFormMain::TakeByte()
{
    const auto byte = quint8(RxBuffer.front());
    // Removing the front of a QByteArray that is not shared moves its start and copies nothing:
    // consuming the buffer costs the same per byte however many bytes it holds.
    RxBuffer.remove(0, 1);
    return byte;
}

void TFormMain::SetAwaitedAnswers(int n)
{
    AwaitedAnswers = n;
    Labelaswercount->setText(QString::number(n));
}

void TFormMain::SetTimeoutCounter(int n)
{
    TimeoutCounter = n;
    LabelTimeout->setText(QString::number(n));
}

void TFormMain::SetErrorFlag(bool value)
{
    ErrorFlag = value;
    UpdateTagged(CheckBoxErrorFlag, [&] { CheckBoxErrorFlag->setChecked(value); });
    emit ErrorFlagSet(value);
}

void TFormMain::TimerSendTimer()
{
    // Supervision: count ticks while an acknowledgement or a started answer is outstanding.
    if (!RxBuffer.isEmpty() || AwaitedAnswers > 0) {
        SetTimeoutCounter(TimeoutCounter - 1);
        if (TimeoutCounter <= 0) {
            if (!RxBuffer.isEmpty()) {
                LinkTrouble = QStringLiteral("an answer from the line stayed incomplete (TIMEOUT)");
                Log(QStringLiteral("TIMEOUT (%1):").arg(TimeoutCounter) +
                    UTools::BytesToHexLine(RxBuffer));
                RxBuffer.clear();
                SetAwaitedAnswers(0);
                SetErrorFlag(true);
            }
            if (AwaitedAnswers != 0) {
                LinkTrouble = QStringLiteral("no acknowledgement came (TIMEOUT)");
                Log(QStringLiteral("TIMEOUT (answers):%1").arg(AwaitedAnswers));
                SetAwaitedAnswers(0);
                SetErrorFlag(true);
            }
            SetTimeoutCounter(TimeoutResetTicks);
        }
    } else if (TimeoutCounter < TimeoutResetTicks) {
        SetTimeoutCounter(TimeoutResetTicks);
    }

    // Sending: at most one queued frame per tick, and only while no acknowledgement is awaited.
    if (AwaitedAnswers == 0 && LineView::LineCount(MemoSendQueue) > 0)
        SendFirstQueuedFrame();
    RestOrWakeSendTick();
}

void TFormMain::SendFirstQueuedFrame()
{
    if (PortOpening == TPortOpening::None && !CommPortDriver1->IsOpen() && ComPortIndex >= 1 &&
        ComPortIndex <= HighestPortNumber) {
        CommPortDriver1->SetPortNumber(ComPortIndex);
        // A port that opens or fails at once has told so before Open() returns.
        PortOpening = TPortOpening::UnderWay;
        CommPortDriver1->Open();
    }
    // An opening that takes time (a connection to a network serial server) keeps line 0 queued
    // until it has ended: the frame then goes out through the open port, or is logged as not sent
    // when the opening failed. The tick itself never waits.
    if (PortOpening == TPortOpening::UnderWay)
        return;
    PortOpening = TPortOpening::None;
    const int number = QueuedFrames - LineView::LineCount(MemoSendQueue) + 1;
    const QByteArray frame = UTools::HexLineToBytes(LineView::Line(MemoSendQueue, 0));
    LineView::RemoveFirst(MemoSendQueue);
    const QString line = UTools::BytesToHexLine(frame);
    if (CommPortDriver1->IsOpen()) {
        CommPortDriver1->Write(frame);
        FrameOnLine = number;
        SetAwaitedAnswers(1);
        Log(QStringLiteral("> ") + line);
    } else {
        Log(QStringLiteral(">* ") + line);
    }
}

void TFormMain::CommPortDriver1Opened()
{
    PortOpening = TPortOpening::None;
    ReportedOpenFailure.clear();
    LinkTrouble.clear();
}

void TFormMain::CommPortDriver1OpenFailed(const QString& reason)
{
    PortOpening = TPortOpening::Failed;
    ReportOpenFailure(reason);
}

void TFormMain::CommPortDriver1ReceiveData(const QByteArray& chunk)
{
    Log(QStringLiteral("< ") + UTools::BytesToHexLine(chunk));
    if (ScanDropsChunk(chunk))
        return;
    RxBuffer.append(chunk);
    EventDetail = TEventDetail{};

    bool waitForMore = false;
    while (!waitForMore && !RxBuffer.isEmpty()) {
        if (AwaitedAnswers < 1) {
            waitForMore = DecodeRecord();
            continue;
        }
        // The acknowledgement step: every byte counts as an acknowledgement while one is awaited.
        const quint8 byte = TakeByte();
        SetTimeoutCounter(TimeoutResetTicks);
        if (byte == Ack || byte == Nak) {
            Log(byte == Ack ? QStringLiteral("< ACK") : QStringLiteral("< NAK"));
            SetAwaitedAnswers(AwaitedAnswers - 1);
            emit FrameAnswered(FrameOnLine, byte == Ack);
        } else {
            LinkTrouble = QStringLiteral("the byte %1 came where an acknowledgement was awaited")
                              .arg(UTools::ByteToHex(byte));
            if (ShowDetail(1))
                Log(QStringLiteral("< ??? : ") + UTools::ByteToHex(byte));
            SetErrorFlag(true);
        }
    }
    LogUnshownDetail();
    NoteScanStrayBytes(EventDetail.strayBytes);
    // An answer still incomplete keeps the counter running down towards its time-out.
    if (!waitForMore)
        SetTimeoutCounter(TimeoutResetTicks);
    RestOrWakeSendTick();
}

bool TFormMain::ShowDetail(int strayBytes)
{
    EventDetail.strayBytes += strayBytes;
    if (EventDetail.lines < DetailLinesPerEvent) {
        ++EventDetail.lines;
        return true;
    }
    if (strayBytes > 0)
        EventDetail.unshownStrayBytes += strayBytes;
    else
        ++EventDetail.unshownRecords;
    return false;
}

void TFormMain::LogUnshownDetail()
{
    QStringList unshown;
    if (EventDetail.unshownStrayBytes > 0)
        unshown.append(QStringLiteral("%1 more stray bytes").arg(EventDetail.unshownStrayBytes));
    if (EventDetail.unshownRecords > 0)
        unshown.append(QStringLiteral("%1 more records").arg(EventDetail.unshownRecords));
    if (!unshown.isEmpty())
        Log(QStringLiteral("< ") + unshown.join(QStringLiteral(" and ")) +
            QStringLiteral(", not shown one by one"));
}

bool TFormMain::LinkIdle() const
{
    return LineView::LineCount(MemoSendQueue) == 0 && AwaitedAnswers == 0 && RxBuffer.isEmpty() &&
           TimeoutCounter == TimeoutResetTicks;
}

void TFormMain::RestOrWakeSendTick()
{
    // A tick on an idle link changes nothing, so the timer need not wake the program for it. A
    // queued line, a sent frame and arriving bytes all pass through the send tick or the data
    // event, which wake it again. It wakes on its old grid: the first tick comes when it would
    // have come had the timer run on, never later. A timer that someone else stopped stays
    // stopped.
    if (LinkIdle()) {
        if (TimerSend->isActive()) {
            SendTickRestRemainingMs = TimerSend->remainingTime();
            SendTickRestClock.start();
            TimerSend->stop();
            SendTickResting = true;
        }
    } else if (SendTickResting) {
        TimerSend->start(int(MsToNextGridTick(SendTickRestRemainingMs, SendTickRestClock.elapsed(),
                                              Options.sendIntervalMs)));
        SendTickResting = false;
    }
}

void TFormMain::SendTickFired()
{
    if (TimerSend->interval() != Options.sendIntervalMs)
        TimerSend->setInterval(Options.sendIntervalMs);
    TimerSendTimer();
}

bool TFormMain::FrameOutstanding(int n) const
{
    // The queue holds the frames numbered QueuedFrames - lines + 1 up to QueuedFrames: lines leave
    // it only from the front or all at once.
    const int firstQueued = QueuedFrames - LineView::LineCount(MemoSendQueue) + 1;
    return (n >= firstQueued && n <= QueuedFrames) || (AwaitedAnswers > 0 && n == FrameOnLine);
}

void TFormMain::ReportOpenFailure(const QString& reason)
{
    const QString line = QStringLiteral("PORT: cannot open ") +
                         (reason.isEmpty() ? QStringLiteral("COM%1").arg(ComPortIndex) : reason);
    LinkTrouble = line;
    // Once per reason, not once per frame: the first failure, and each time the reason changes.
    if (line == ReportedOpenFailure)
        return;
    ReportedOpenFailure = line;
    Log(line);
    // A block program that runs into a time-out then tells why.
    if (TimerBlocks->isActive())
        SeqLog(line);
}

void TFormMain::ReleasePort(const QString& why)
{
    if (!CommPortDriver1->IsOpen() && PortOpening != TPortOpening::UnderWay)
        return;
    const QString device = CommPortDriver1->OpenDeviceName();
    CommPortDriver1->Close();
    PortOpening = TPortOpening::None;
    Log(QStringLiteral("PORT: closed") + (device.isEmpty() ? QString() : QChar(' ') + device) +
        QStringLiteral(", ") + why);
}

void TFormMain::CommPortDriver1DeviceLost(const QString& reason)
{
    // The driver has closed the port; the next frame the send tick takes opens it again.
    LinkTrouble = QStringLiteral("PORT LOST: ") + reason;
    Log(LinkTrouble);
}

void TFormMain::CommPortDriver1Notice(const QString& text)
{
    Log(QStringLiteral("PORT: ") + text);
}

void TFormMain::ButtonClearSendQueueClick()
{
    MemoSendQueue->clear();
}

void TFormMain::ButtonClearLogClick()
{
    MemoLog->clear();
}

void TFormMain::CheckBoxErrorFlagClick()
{
    if (!IsTagged(CheckBoxErrorFlag))
        SetErrorFlag(CheckBoxErrorFlag->isChecked());
}
