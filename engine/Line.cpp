#include "Line.h"

#include "AnswerDecoder.h"
#include "CommPortDriver.h"
#include "DeskSettings.h"
#include "TickGrid.h"
#include "UBarco.h"
#include "UTools.h"

#include <algorithm>
#include <QStringList>
#include <QTimer>
#include <utility>

namespace
{

using UBarco::Ack;
using UBarco::Nak;

TLogNoise StrayNoise(TLogNoise::Kind kind, const QByteArray& bytes)
{
    TLogNoise noise{kind, {}};
    noise.bytes.Add(bytes);
    return noise;
}

// A frame's hex line in the traffic log, with the program that asked for it.
QString FrameLogLine(const QByteArray& frame, const QString& origin)
{
    const QString line = UTools::BytesToHexLine(frame);
    return origin.isEmpty() ? line : line + QStringLiteral(" (") + origin + QChar(')');
}

} // namespace

TLine::TLine(CommPortDriver* port, int sendIntervalMs, QObject* parent)
    : QObject(parent), CommPortDriver1(port), SendIntervalMs(sendIntervalMs)
{
    CommPortDriver1->setParent(this);
    connect(CommPortDriver1, &CommPortDriver::Opened, this, &TLine::PortOpened);
    connect(CommPortDriver1, &CommPortDriver::OpenFailed, this, &TLine::PortOpenFailed);
    connect(CommPortDriver1, &CommPortDriver::ReceiveData, this, &TLine::ReceiveData);
    connect(CommPortDriver1, &CommPortDriver::DeviceLost, this, &TLine::DeviceLost);
    connect(CommPortDriver1, &CommPortDriver::Notice, this, &TLine::Notice);
    TimerSend = new QTimer(this);
    TimerSend->setInterval(SendIntervalMs);
    connect(TimerSend, &QTimer::timeout, this, &TLine::SendTickFired);
    TimerSend->start();
}

void TLine::QueueFrame(const QByteArray& frame, const QString& origin)
{
    Queued.append({++QueuedFrames, frame, origin});
    emit FrameQueued(UTools::BytesToHexLine(frame));
    Log(QStringLiteral("ADD: ") + FrameLogLine(frame, origin));
    RunSendTick(false);
}

void TLine::ClearSendQueue()
{
    Queued.clear();
    emit SendQueueCleared();
}

void TLine::DropQueuedFrames(int first, int last)
{
    const auto dropped = Queued.removeIf([first, last](const TQueuedFrame& frame) {
        return frame.number >= first && frame.number <= last;
    });
    if (dropped > 0)
        emit QueuedFramesDropped(first, last);
}

void TLine::Log(const QString& line)
{
    Log(line, TLogNoise{});
}

void TLine::Log(const QString& line, const TLogNoise& noise)
{
    if (InDataEvent)
        EventLines.append({line, noise});
    else
        emit LogLine(line, noise);
}

quint8 TLine::TakeByte()
{
    const auto byte = quint8(RxBuffer.front());
    // Removing the front of a QByteArray that is not shared moves its start and copies nothing:
    // consuming the buffer costs the same per byte however many bytes it holds.
    RxBuffer.remove(0, 1);
    return byte;
}

void TLine::SetAwaitedAnswers(int n)
{
    Awaited = n;
    // With nothing awaited, bytes held from before a send are read as answers again.
    if (n == 0)
        HeldAtSend = 0;
    emit AwaitedAnswersChanged(n);
}

void TLine::SetTimeoutCounter(int n)
{
    TicksToTimeout = n;
    emit TimeoutCounterChanged(n);
}

void TLine::ChangeErrorFlag(bool value)
{
    ErrorFlagUp = value;
    emit ErrorFlagSet(value);
}

void TLine::SetErrorFlag(bool value)
{
    ChangeErrorFlag(value);
}

void TLine::BeginRun()
{
    Trouble.clear();
    ChangeErrorFlag(false);
}

void TLine::FlagRunFailure()
{
    ChangeErrorFlag(true);
}

void TLine::RestoreErrorFlag(bool value)
{
    ChangeErrorFlag(value);
}

void TLine::GiveUpAnswer()
{
    SetAwaitedAnswers(0);
    SetTimeoutCounter(TimeoutResetTicks);
}

void TLine::DropHeldBytes()
{
    RxBuffer.clear();
    SetTimeoutCounter(TimeoutResetTicks);
}

void TLine::TimerSendTimer()
{
    RunSendTick(true);
}

void TLine::RunSendTick(bool timerTick)
{
    if (timerTick && LateAnswerWait > 0)
        --LateAnswerWait;
    // Supervision: count ticks while an acknowledgement or a started answer is outstanding.
    if (!RxBuffer.isEmpty() || Awaited > 0) {
        SetTimeoutCounter(TicksToTimeout - 1);
        if (TicksToTimeout <= 0) {
            if (!RxBuffer.isEmpty()) {
                Trouble = QStringLiteral("an answer from the line stayed incomplete (TIMEOUT)");
                Log(QStringLiteral("TIMEOUT (%1):").arg(TicksToTimeout) +
                        UTools::BytesToHexLine(RxBuffer),
                    TLogNoise{TLogNoise::Kind::HeldTimedOut, {}});
                RxBuffer.clear();
                SetAwaitedAnswers(0);
                ChangeErrorFlag(true);
            }
            if (Awaited != 0) {
                Trouble = QStringLiteral("no acknowledgement came (TIMEOUT)");
                Log(QStringLiteral("TIMEOUT (answers):%1").arg(Awaited));
                SetAwaitedAnswers(0);
                ChangeErrorFlag(true);
            }
            SetTimeoutCounter(TimeoutResetTicks);
            LateAnswerWait = LateAnswerTicks;
        }
    } else if (TicksToTimeout < TimeoutResetTicks) {
        SetTimeoutCounter(TimeoutResetTicks);
    }

    // Sending: at most one queued frame per tick, and only while no acknowledgement is awaited and
    // no late answer after a time-out.
    if (timerTick && AnswerToCome > 0)
        --AnswerToCome;
    // A frame of another origin waits for the answer that another program's frame has still
    // to get.
    const bool answerToCome = AnswerToCome > 0 && !Queued.isEmpty() &&
                              Queued.first().origin != OriginOnLine;
    if (LateAnswerWait == 0 && Awaited == 0 && !Queued.isEmpty() && !answerToCome)
        SendFirstQueuedFrame();
    RestOrWakeSendTick();
}

void TLine::StartOpening(bool withoutFrame)
{
    if (PortOpening != TPortOpening::None || CommPortDriver1->IsOpen() ||
        !IsPortNumber(ComPortIndex))
        return;
    OpeningWithoutFrame = withoutFrame;
    CommPortDriver1->SetPortNumber(ComPortIndex);
    // A port that opens or fails at once has told so before Open() returns.
    PortOpening = TPortOpening::UnderWay;
    CommPortDriver1->Open();
}

void TLine::OpenPort()
{
    StartOpening(true);
}

void TLine::SendFirstQueuedFrame()
{
    StartOpening(false);
    // An opening that takes time (a connection to a network serial server) keeps the frame queued
    // until it has ended: the frame then goes out through the open port, or is logged as not sent
    // when the opening failed. The tick itself never waits.
    if (PortOpening == TPortOpening::UnderWay)
        return;
    PortOpening = TPortOpening::None;
    const auto [number, frame, origin] = Queued.takeFirst();
    emit FirstFrameTaken();
    const QString line = FrameLogLine(frame, origin);
    if (CommPortDriver1->IsOpen()) {
        CommPortDriver1->Write(frame);
        FrameOnLine = number;
        OriginOnLine = origin;
        const std::optional<UBarco::Byte> command = UBarco::FrameCommand(frame);
        AnswerFollowsFrame = command && UBarco::AnswersAfterAcknowledgement(*command);
        AnswerCame();
        // Bytes held now came before the frame: none of them acknowledges it.
        AwaitedStray = TStrayTally{};
        HeldAtSend = RxBuffer.size();
        SetAwaitedAnswers(1);
        Log(QStringLiteral("> ") + line);
        emit FrameSent(number);
    } else {
        // A port that failed or was lost has said why already.
        if (!IsPortNumber(ComPortIndex))
            Trouble = QStringLiteral("no port chosen");
        Log(QStringLiteral(">* ") + line);
        emit FrameNotSent(number, Trouble);
    }
}

void TLine::PortOpened()
{
    PortOpening = TPortOpening::None;
    OpeningWithoutFrame = false;
    ReportedOpenFailure.clear();
    Trouble.clear();
}

void TLine::PortOpenFailed(const QString& reason)
{
    // A frame that waits for the opening is logged as not sent; with none, the next frame opens
    // again.
    PortOpening = OpeningWithoutFrame && Queued.isEmpty() ? TPortOpening::None
                                                          : TPortOpening::Failed;
    OpeningWithoutFrame = false;
    ReportOpenFailure(reason);
}

void TLine::ReceiveData(const QByteArray& chunk)
{
    emit ChunkReceived(chunk);
    if (LateAnswerWait > 0) {
        Log(QStringLiteral("< late answer dropped: ") + UTools::BytesToHexLine(chunk),
            StrayNoise(TLogNoise::Kind::LateAnswer, chunk));
        return;
    }
    // Whether the chunk carried noise is known once the event has read it: its lines wait until
    // then. An event raised from within a handler of this one tells its lines with it.
    const bool nested = std::exchange(InDataEvent, true);
    const qsizetype chunkLine = EventLines.size();
    EventDetail = TEventDetail{};
    Log(QStringLiteral("< ") + UTools::BytesToHexLine(chunk));
    TakeChunk(chunk);
    if (EventLines.size() == chunkLine + 1)
        EventLines[chunkLine].second.kind = TLogNoise::Kind::Held;
    else if (std::any_of(EventLines.cbegin() + chunkLine + 1, EventLines.cend(),
                         [](const auto& line) { return line.second.IsNoise(); }))
        EventLines[chunkLine].second.kind = TLogNoise::Kind::Received;
    if (nested)
        return;
    InDataEvent = false;
    for (const auto& [line, noise] : std::exchange(EventLines, {}))
        emit LogLine(line, noise);
}

void TLine::TakeChunk(const QByteArray& chunk)
{
    if (ReceiveFilter && ReceiveFilter(chunk))
        return;
    RxBuffer.append(chunk);

    bool waitForMore = false;
    while (!waitForMore && !RxBuffer.isEmpty()) {
        if (Awaited < 1) {
            waitForMore = DecodeRecord();
            continue;
        }
        // The acknowledgement step: every byte is taken as an acknowledgement while one is
        // awaited; only an ACK or a NAK received after the frame was sent ends the wait, and
        // restarts the count towards the time-out.
        const bool heldFromBefore = HeldAtSend > 0;
        if (heldFromBefore)
            --HeldAtSend;
        const quint8 byte = TakeByte();
        if (!heldFromBefore && (byte == Ack || byte == Nak)) {
            SetTimeoutCounter(TimeoutResetTicks);
            const QString name = byte == Ack ? QStringLiteral("ACK") : QStringLiteral("NAK");
            Log(QStringLiteral("< ") + name);
            SetAwaitedAnswers(Awaited - 1);
            if (byte == Ack && AnswerFollowsFrame)
                AnswerToCome = AnswerToComeWaitTicks;
            if (AwaitedStray.IsEmpty())
                emit FrameAnswered(FrameOnLine, byte == Ack);
            else
                emit FrameUnclear(
                    FrameOnLine,
                    QStringLiteral("the %1 came after %2").arg(name, AwaitedStray.Text()));
        } else {
            AwaitedStray.Add(QByteArray(1, char(byte)));
            Trouble = QStringLiteral("the byte %1 came where an acknowledgement was awaited")
                          .arg(UTools::ByteToHex(byte));
            if (ShowDetail(1))
                Log(QStringLiteral("< ??? : ") + UTools::ByteToHex(byte),
                    StrayNoise(TLogNoise::Kind::Stray, QByteArray(1, char(byte))));
            ChangeErrorFlag(true);
        }
    }
    LogUnshownDetail();
    emit StrayBytes(EventDetail.strayBytes);
    // An answer still incomplete keeps the counter running down towards its time-out, and so do
    // stray bytes where an acknowledgement is still awaited.
    if (!waitForMore && Awaited == 0)
        SetTimeoutCounter(TimeoutResetTicks);
    RestOrWakeSendTick();
}

bool TLine::DecodeRecord()
{
    const TAnswer answer = TakeAnswer(RxBuffer);
    using Kind = TAnswer::Kind;
    switch (answer.kind) {
    case Kind::Incomplete:
        return true;
    case Kind::BadRecord:
        if (ShowDetail(UBarco::RecordSize))
            Log(QStringLiteral("CHKS-Error!(") + UTools::ByteToHex(answer.sum) +
                    QStringLiteral(") :") + UTools::BytesToHexLine(answer.record),
                StrayNoise(TLogNoise::Kind::BadRecord, answer.record));
        return false;
    default:
        break;
    }
    // A block answer incomplete so far is logged again when the event that completes it decodes
    // it.
    const bool shown = answer.kind == Kind::BlockMissing || ShowDetail(0);
    if (shown)
        Log(QStringLiteral("< RECORD: ADPR=%1 CMD=%2 DAT1=%3 DAT2=%4 DAT3=%5 DAT4=%6")
                .arg(UTools::ByteToHex(answer.Addr()), UTools::ByteToHex(answer.Cmd()),
                     UTools::ByteToHex(answer.Dat(1)), UTools::ByteToHex(answer.Dat(2)),
                     UTools::ByteToHex(answer.Dat(3)), UTools::ByteToHex(answer.Dat(4))));
    switch (answer.kind) {
    case Kind::BlockMissing:
        Log(QStringLiteral("Data missing :%1").arg(answer.missing));
        return true;
    case Kind::Block:
        if (shown)
            Log(QStringLiteral("< BLOCK240:") + UTools::BytesToHexLine(answer.block));
        AnswerCame();
        emit BlockAnswer(answer.block);
        SetTimeoutCounter(TimeoutResetTicks);
        return false;
    case Kind::BadBlock:
        AnswerCame();
        // The block and its checksum byte are stray bytes.
        if (ShowDetail(UBarco::BlockSize + 1))
            Log(QStringLiteral("BLOCK240 Checksum Error"));
        SetTimeoutCounter(TimeoutResetTicks);
        return false;
    default:
        break;
    }
    AnswerCame();
    switch (answer.Cmd()) {
    case UBarco::Cmd::ReadSourceRecord:
        emit SourceRecord(answer.Addr(), answer.Dat(1), answer.Dat(2), answer.Dat(3),
                          answer.Dat(4));
        break;
    case UBarco::Cmd::ReadValue:
        emit ColourValue(answer.Addr(), answer.Dat(1), UBarco::ValueToPercent(answer.Dat(3)));
        break;
    default:
        break;
    }
    return false;
}

bool TLine::ShowDetail(int strayBytes)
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

void TLine::LogUnshownDetail()
{
    QStringList unshown;
    if (EventDetail.unshownStrayBytes > 0)
        unshown.append(QStringLiteral("%1 more stray bytes").arg(EventDetail.unshownStrayBytes));
    if (EventDetail.unshownRecords > 0)
        unshown.append(QStringLiteral("%1 more records").arg(EventDetail.unshownRecords));
    if (unshown.isEmpty())
        return;
    // Records not shown are answers: the line that counts them is a fact.
    TLogNoise noise;
    if (EventDetail.unshownRecords == 0) {
        noise.kind = TLogNoise::Kind::Stray;
        noise.bytes.Add({}, EventDetail.unshownStrayBytes);
    }
    Log(QStringLiteral("< ") + unshown.join(QStringLiteral(" and ")) +
            QStringLiteral(", not shown one by one"),
        noise);
}

bool TLine::LinkIdle() const
{
    return Queued.isEmpty() && Awaited == 0 && RxBuffer.isEmpty() &&
           TicksToTimeout == TimeoutResetTicks && LateAnswerWait == 0 && AnswerToCome == 0;
}

void TLine::RestOrWakeSendTick()
{
    // A tick on an idle line changes nothing, so the timer need not wake the program for it. A
    // queued frame, a sent frame and arriving bytes all pass through the send tick or the data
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
                                              SendIntervalMs)));
        SendTickResting = false;
    }
}

void TLine::SendTickFired()
{
    if (TimerSend->interval() != SendIntervalMs)
        TimerSend->setInterval(SendIntervalMs);
    TimerSendTimer();
}

bool TLine::FrameOutstanding(int n) const
{
    // The queue holds its frames in the order of their numbers.
    const bool queued =
        !Queued.isEmpty() && n >= Queued.front().number && n <= Queued.back().number;
    return queued || (Awaited > 0 && n == FrameOnLine);
}

void TLine::ReportOpenFailure(const QString& reason)
{
    const QString line = QStringLiteral("PORT: cannot open ") +
                         (reason.isEmpty() ? QStringLiteral("COM%1").arg(ComPortIndex) : reason);
    Trouble = line;
    // Once per reason, not once per frame: the first failure, and each time the reason changes.
    if (line == ReportedOpenFailure)
        return;
    ReportedOpenFailure = line;
    Log(line);
    emit OpenFailureLogged(line);
}

bool TLine::PortOpen() const
{
    return CommPortDriver1->IsOpen();
}

void TLine::ChoosePort(int n)
{
    if (n != ComPortIndex)
        ReleasePort(IsPortNumber(n) ? QStringLiteral("COM%1 chosen").arg(n)
                                    : QStringLiteral("no port chosen"));
    ComPortIndex = n;
}

void TLine::ReleasePort(const QString& why)
{
    if (!CommPortDriver1->IsOpen() && PortOpening != TPortOpening::UnderWay)
        return;
    const QString device = CommPortDriver1->OpenDeviceName();
    CommPortDriver1->Close();
    PortOpening = TPortOpening::None;
    OpeningWithoutFrame = false;
    Log(QStringLiteral("PORT: closed") + (device.isEmpty() ? QString() : QChar(' ') + device) +
        QStringLiteral(", ") + why);
    EndWaitOnClosedPort(QStringLiteral("port closed while an answer was awaited: ") + why);
}

void TLine::DeviceLost(const QString& reason)
{
    // The driver has closed the port; the next frame the send tick takes opens it again.
    Trouble = QStringLiteral("PORT LOST: ") + reason;
    Log(Trouble);
    EndWaitOnClosedPort(Trouble);
}

void TLine::EndWaitOnClosedPort(const QString& trouble)
{
    LateAnswerWait = 0;
    AnswerCame();
    if (Awaited == 0 && RxBuffer.isEmpty()) {
        RestOrWakeSendTick();
        return;
    }
    Trouble = trouble;
    RxBuffer.clear();
    SetAwaitedAnswers(0);
    SetTimeoutCounter(TimeoutResetTicks);
    ChangeErrorFlag(true);
    RestOrWakeSendTick();
}

void TLine::Notice(const QString& text)
{
    Log(QStringLiteral("PORT: ") + text);
}

void TLine::SetReceiveFilter(std::function<bool(const QByteArray& chunk)> filter)
{
    ReceiveFilter = std::move(filter);
}

void TLine::StopSendTick()
{
    TimerSend->stop();
    SendTickResting = false;
}

void TLine::StartSendTick()
{
    TimerSend->start();
    SendTickResting = false;
}
