// Scan of the line: which addresses answer, and with which source.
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
// bytes dropped in the quiet time that are no late answer, are counted, and the scan's report says
// that the line is noisy.
//
// A frame of the operator (any frame on the line that is not the scan's question) is the link's,
// and so is its answer, which may come in pieces: the scan neither drops bytes nor asks the next
// address while it may still come. The scan leaves ErrorFlag as it found it unless the operator
// changed it, or a frame of the operator set it, meanwhile.

#include "ScanRun.h"

#include "DeskCommandTable.h"
#include "Line.h"
#include "UBarco.h"
#include "UTools.h"

#include <utility>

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

TScanRun::TScanRun(TLine& line, QString origin, QObject* parent)
    : QObject(parent), Line(line), Origin(std::move(origin))
{
    connect(&Line, &TLine::StrayBytes, this, &TScanRun::NoteStrayBytes);
    connect(&Line, &TLine::FrameAnswered, this, &TScanRun::NoteFrameAnswered);
    connect(&Line, &TLine::ErrorFlagSet, this, &TScanRun::NoteErrorFlagSet);
    connect(
        &Line, &TLine::SourceRecord, this,
        [this](int addr, quint8, quint8, quint8 dat3, quint8) { NoteSourceRecord(addr, dat3); });
}

TScanRun::~TScanRun()
{
    if (Scan.Running())
        Line.SetReceiveFilter({});
}

void TScanRun::Start()
{
    if (Scan.Running() || Found.end != TScanReport::End::None)
        return;
    Scan.errorFlagAtStart = Line.ErrorFlag();
    Scan.frameSeen = Line.LastSentFrame();
    // What the link is busy with is the operator's.
    Scan.operatorAnswer = Line.AwaitedAnswers() != 0 || !Line.HeldBytes().isEmpty();
    Scan.address = 1;
    Scan.phase = TLineScan::Phase::WaitLine;
    Line.SetReceiveFilter([this](const QByteArray& chunk) { return DropsChunk(chunk); });
    Line.Log(QStringLiteral("SCAN: asking projectors 1 to %1").arg(TScanReport::AddressCount));
    Tick();
    if (Scan.Running())
        emit Changed();
}

void TScanRun::Cancel()
{
    if (!Scan.Running())
        return;
    if (Scan.phase == TLineScan::Phase::WaitLine) {
        End(TScanReport::End::Cancelled);
        return;
    }
    Scan.cancelling = true;
    emit Changed();
}

void TScanRun::KeepErrorFlag()
{
    if (Scan.Running())
        Scan.errorFlagKept = true;
}

void TScanRun::Tick()
{
    if (!Scan.Running())
        return;
    WatchOperatorFrames();
    const bool linkBusy =
        Line.AwaitedAnswers() != 0 || !Line.HeldBytes().isEmpty() || !Line.SendQueue().isEmpty();
    if (Scan.operatorAnswer) {
        ++Scan.operatorTicks;
        Scan.operatorIdleTicks = linkBusy ? 0 : Scan.operatorIdleTicks + 1;
        if (Scan.operatorIdleTicks >= RecordWaitTicks ||
            Scan.operatorTicks > TLine::TimeoutResetTicks + RecordWaitTicks)
            Scan.operatorAnswer = false;
    }
    switch (Scan.phase) {
    case TLineScan::Phase::Off:
        return;
    case TLineScan::Phase::WaitLine:
        // Frames of the operator and their answers go first; the question goes out on an idle
        // line. Bytes held then are nobody's.
        if (Scan.operatorAnswer || Line.AwaitedAnswers() != 0 || !Line.SendQueue().isEmpty())
            return;
        DropHeldBytes();
        AskAddress();
        return;
    case TLineScan::Phase::AwaitAck:
        if (!QuestionSent())
            return;
        ++Scan.ticks;
        if (Scan.stray) {
            EndAddressInNoise();
        } else if (Scan.answered) {
            if (Scan.refused) {
                EndAddress(TScanReply::Refused);
                EnterQuiet();
            } else if (Scan.recordSeen) {
                EndAddress(TScanReply::Answered);
                NextAddress();
            } else if (Scan.otherRecordSeen) {
                AskAddressAgain();
            } else {
                Scan.phase = TLineScan::Phase::AwaitRecord;
                Scan.ticks = 0;
            }
        } else if (Scan.ticks >= AckWaitTicks) {
            GiveUpQuestion();
            Line.Log(QStringLiteral("SCAN: no answer from projector %1").arg(Scan.address));
            EndAddress(TScanReply::NoAnswer);
            EnterQuiet();
        }
        return;
    case TLineScan::Phase::AwaitRecord:
        ++Scan.ticks;
        if (Scan.stray) {
            EndAddressInNoise();
        } else if (Scan.recordSeen) {
            EndAddress(TScanReply::Answered);
            NextAddress();
        } else if (Scan.otherRecordSeen) {
            AskAddressAgain();
        } else if (Scan.ticks >= RecordWaitTicks) {
            Line.Log(QStringLiteral("SCAN: no source record from projector %1").arg(Scan.address));
            EndAddress(TScanReply::NoRecord);
            EnterQuiet();
        }
        return;
    case TLineScan::Phase::Quiet:
        // A frame of the operator sent meanwhile is the link's: its answer is not dropped.
        if (Scan.operatorAnswer || linkBusy) {
            Scan.ticks = 0;
            return;
        }
        if (++Scan.ticks >= QuietTicks || ++Scan.quietTicks >= QuietLimitTicks)
            NextAddress();
        return;
    }
}

void TScanRun::AskAddress()
{
    Scan.phase = TLineScan::Phase::AwaitAck;
    Scan.ticks = 0;
    Scan.recordSeen = false;
    Scan.otherRecordSeen = false;
    Scan.source = 0;
    Scan.answered = false;
    Scan.refused = false;
    Scan.stray = false;
    DeskCommandTable::Queue(Line, QStringLiteral("read source"), Scan.address, {}, Origin);
    Scan.frame = Line.LastQueuedFrame();
    QuestionSent();
    if (Scan.Running())
        emit Changed();
}

bool TScanRun::QuestionSent()
{
    if (Line.LastSentFrame() == Scan.frame)
        return true;
    // Not sent yet: the port is still being opened (a network serial server connecting), and the
    // question waits in the queue; or it was dropped, for there is no open port to send it.
    if (!Line.FrameOutstanding(Scan.frame))
        End(TScanReport::End::PortClosed);
    return false;
}

void TScanRun::GiveUpQuestion()
{
    // Nobody there, or nobody to be told from the noise: the wait is given up rather than let the
    // link run into its time-out. The frame awaited is the question, for one frame is on the line
    // at a time.
    if (Scan.answered || Line.AwaitedAnswers() == 0)
        return;
    Line.GiveUpAnswer();
}

void TScanRun::EndAddressInNoise()
{
    GiveUpQuestion();
    Line.Log(QStringLiteral("SCAN: the line is noisy, no clear answer from projector %1")
                 .arg(Scan.address));
    EndAddress(TScanReply::Noise);
    EnterQuiet();
}

void TScanRun::AskAddressAgain()
{
    // Once only: an address whose answers keep naming another address is not asked forever.
    if (Scan.askedAgain) {
        Line.Log(QStringLiteral("SCAN: no source record from projector %1").arg(Scan.address));
        EndAddress(TScanReply::NoRecord);
        EnterQuiet();
        return;
    }
    Line.Log(QStringLiteral("SCAN: the answer was another projector's, asking projector %1 again")
                 .arg(Scan.address));
    Scan.askedAgain = true;
    Scan.askAgain = true;
    EnterQuiet();
}

void TScanRun::EndAddress(TScanReply reply)
{
    TScanResult& result = Found.Result(Scan.address);
    result.reply = reply;
    result.source = reply == TScanReply::Answered ? Scan.source : 0;
}

void TScanRun::EnterQuiet()
{
    Scan.phase = TLineScan::Phase::Quiet;
    Scan.ticks = 0;
    Scan.quietTicks = 0;
    // What the address began to answer will not be completed in time: it is dropped, so that the
    // link does not run into its time-out over it.
    if (!Scan.operatorAnswer)
        DropHeldBytes();
    emit Changed();
}

void TScanRun::DropHeldBytes()
{
    const QByteArray& held = Line.HeldBytes();
    if (held.isEmpty())
        return;
    Line.Log(QStringLiteral("SCAN: dropped ") + UTools::BytesToHexLine(held));
    Found.strayBytes += int(held.size());
    Line.DropHeldBytes();
}

void TScanRun::NextAddress()
{
    if (Scan.cancelling) {
        End(TScanReport::End::Cancelled);
        return;
    }
    if (Scan.askAgain) {
        Scan.askAgain = false;
    } else if (Scan.address >= TScanReport::AddressCount) {
        End(TScanReport::End::Complete);
        return;
    } else {
        ++Scan.address;
        Scan.askedAgain = false;
    }
    Scan.phase = TLineScan::Phase::WaitLine;
    Tick();
    if (Scan.phase == TLineScan::Phase::WaitLine)
        emit Changed();
}

void TScanRun::End(TScanReport::End end)
{
    Scan.phase = TLineScan::Phase::Off;
    Scan.cancelling = false;
    Found.end = end;
    Line.SetReceiveFilter({});
    if (!Scan.errorFlagKept)
        Line.RestoreErrorFlag(Scan.errorFlagAtStart);
    const int present = Found.Present();
    const QString noise =
        Found.strayBytes > 0
            ? QStringLiteral("; the line is noisy: %1 bytes nobody asked for").arg(Found.strayBytes)
            : QString();
    switch (end) {
    case TScanReport::End::Complete:
        Line.Log(QStringLiteral("SCAN: finished, %1 of %2 addresses answered")
                     .arg(present)
                     .arg(TScanReport::AddressCount) +
                 noise);
        break;
    case TScanReport::End::Cancelled:
        Line.Log(QStringLiteral("SCAN: cancelled after %1 addresses, %2 answered")
                     .arg(Found.Done())
                     .arg(present) +
                 noise);
        break;
    case TScanReport::End::PortClosed:
        Line.Log(QStringLiteral("SCAN: stopped, the port is not open"));
        break;
    case TScanReport::End::None:
        break;
    }
    emit Ended(Found);
}

void TScanRun::NoteSourceRecord(int addr, int source)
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

bool TScanRun::DropsChunk(const QByteArray& chunk)
{
    if (!Scan.Running())
        return false;
    WatchOperatorFrames();
    if (Scan.operatorAnswer) {
        Scan.operatorIdleTicks = 0;
        return false;
    }
    if (Scan.phase != TLineScan::Phase::Quiet || Line.AwaitedAnswers() != 0)
        return false;
    if (IsLateAnswer(chunk)) {
        Line.Log(QStringLiteral("SCAN: late answer dropped"));
    } else {
        Line.Log(QStringLiteral("SCAN: dropped %1 bytes nobody asked for").arg(chunk.size()));
        Found.strayBytes += int(chunk.size());
    }
    Scan.ticks = 0;
    return true;
}

void TScanRun::NoteStrayBytes(int n)
{
    if (!Scan.Running() || n == 0)
        return;
    Found.strayBytes += n;
    if (Scan.phase == TLineScan::Phase::AwaitAck || Scan.phase == TLineScan::Phase::AwaitRecord)
        Scan.stray = true;
}

void TScanRun::NoteFrameAnswered(int frame, bool acknowledged)
{
    if (Scan.phase == TLineScan::Phase::AwaitAck && frame == Scan.frame) {
        Scan.answered = true;
        Scan.refused = !acknowledged;
    }
}

void TScanRun::NoteErrorFlagSet()
{
    if (!Scan.Running())
        return;
    WatchOperatorFrames();
    if (Scan.operatorAnswer)
        Scan.errorFlagKept = true;
}

void TScanRun::WatchOperatorFrames()
{
    if (Line.LastSentFrame() == Scan.frameSeen)
        return;
    Scan.frameSeen = Line.LastSentFrame();
    if (Line.LastSentFrame() == Scan.frame)
        return;
    Scan.operatorAnswer = true;
    Scan.operatorTicks = 0;
    Scan.operatorIdleTicks = 0;
}
