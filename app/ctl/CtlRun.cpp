#include "CtlRun.h"

#include "BlockFile.h"
#include "Line.h"
#include "UBarco.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QTimer>
#include <utility>

namespace
{

using UBarco::Byte;
namespace Cmd = UBarco::Cmd;

QByteArray Command(int projector, Byte cmd, Byte dat1 = 0, Byte dat2 = 0, Byte dat3 = 0,
                   Byte dat4 = 0)
{
    return UBarco::BuildCommand(Byte(projector), cmd, dat1, dat2, dat3, dat4);
}

} // namespace

TCtlRun::TCtlRun(TLine& line, TCtlRequest request, int answerWaitMs, QObject* parent)
    : QObject(parent), Line(line), Request(std::move(request)), AnswerWaitMs(answerWaitMs)
{
}

QList<TDeskResult> TCtlRun::Run(const QList<int>& projectors)
{
    QList<TDeskResult> results;
    for (qsizetype i = 0; i < projectors.size() && StopReason.isEmpty(); ++i) {
        TDeskResult result = DeskResultFor(Request, projectors[i]);
        emit Doing(QStringLiteral("projector %1 (%2 of %3): %4")
                       .arg(projectors[i])
                       .arg(i + 1)
                       .arg(projectors.size())
                       .arg(result.What));
        RunOne(result);
        emit ResultReady(result);
        results.append(result);
    }
    return results;
}

void TCtlRun::Stop(const QString& why)
{
    if (StopReason.isEmpty())
        StopReason = why;
}

void TCtlRun::RunOne(TDeskResult& result)
{
    const int projector = result.Projector;
    TFrameEnd end;
    switch (Request.Command) {
    case TDeskCommand::Key:
        end = SendFrames({Command(projector, Request.KeyCode)});
        break;
    case TDeskCommand::Beam:
        // The beam is off while the pause is on.
        end = SendFrames(
            {UBarco::BuildSwitch(Byte(projector), UBarco::SwitchFunction::Pause,
                                 Request.On ? UBarco::SwitchState::Off : UBarco::SwitchState::On)});
        break;
    case TDeskCommand::Text:
        end = SendFrames(
            {UBarco::BuildSwitch(Byte(projector), UBarco::SwitchFunction::OnScreenText,
                                 Request.On ? UBarco::SwitchState::On : UBarco::SwitchState::Off)});
        break;
    case TDeskCommand::Source:
        if (const std::optional<TSourceRecord> record = AskSource(projector, end))
            result.ReportedSource = (*record)[2];
        break;
    case TDeskCommand::ReadBlock:
        ReadBlock(result);
        return;
    case TDeskCommand::WriteBlock:
        WriteBlock(result);
        return;
    case TDeskCommand::Scan:
    case TDeskCommand::FastSetup:
    case TDeskCommand::Compare:
    case TDeskCommand::ReadAll:
    case TDeskCommand::WriteAll:
        // The desk's scan and block programs do these.
        return;
    }
    result.Outcome = end.outcome;
    result.Reason = end.reason;
}

void TCtlRun::ReadBlock(TDeskResult& result)
{
    TFrameEnd end;
    const std::optional<TSourceRecord> record = SelectSource(result.Projector, Request.Source, end);
    QByteArray block;
    if (record) {
        emit Doing(QStringLiteral("projector %1: reading the block of source %2")
                       .arg(result.Projector)
                       .arg(Request.Source));
        block = AskBlock(result.Projector, *record, end);
    }
    result.Outcome = end.outcome;
    result.Reason = end.reason;
    if (block.isEmpty())
        return;
    QString reason;
    if (!BlockFile::Save(Request.File, BlockFile::LinesFromBlock(block), reason)) {
        result.Outcome = TDeskOutcome::FileError;
        result.Reason = QStringLiteral("cannot write %1: %2").arg(Request.File, reason);
    }
}

void TCtlRun::WriteBlock(TDeskResult& result)
{
    // Nothing goes on the line for a file that cannot be read or is no well-formed block file.
    const BlockFile::TBlockRead read = BlockFile::ReadBlock(Request.File);
    if (read.outcome != BlockFile::TBlockRead::Outcome::Block) {
        result.Outcome = TDeskOutcome::FileError;
        result.Reason = QStringLiteral("cannot %1 %2: %3")
                            .arg(read.outcome == BlockFile::TBlockRead::Outcome::Refused
                                     ? QStringLiteral("use")
                                     : QStringLiteral("read"),
                                 Request.File, read.reason);
        return;
    }
    TFrameEnd end;
    if (const std::optional<TSourceRecord> record =
            SelectSource(result.Projector, Request.Source, end)) {
        emit Doing(QStringLiteral("projector %1: writing the block of source %2")
                       .arg(result.Projector)
                       .arg(Request.Source));
        const auto [dat1, dat2, dat3, dat4] = *record;
        const QByteArray frame = UBarco::BuildBlockWrite(Byte(result.Projector), Cmd::WriteBlock,
                                                         dat1, dat2, dat3, dat4, read.block);
        // The head and the block data, each acknowledged on its own.
        end =
            SendFrames({frame.left(UBarco::CommandFrameSize), frame.mid(UBarco::CommandFrameSize)});
    }
    result.Outcome = end.outcome;
    result.Reason = end.reason;
}

template <class Done> bool TCtlRun::WaitUntil(Done done, int waitMs, bool stoppable)
{
    // Every change on the line comes with an event (a tick, received bytes, a connection, a
    // request to end), after which done() is asked again; the limit's own timer ends the wait at
    // the latest.
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(waitMs);
    while (!done() && limit.isActive() && !(stoppable && !StopReason.isEmpty()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

TCtlRun::TFrameEnd TCtlRun::SendFrames(const QList<QByteArray>& frames)
{
    if (!StopReason.isEmpty())
        return StoppedEnd();
    const int first = Line.LastQueuedFrame() + 1;
    const int last = first + int(frames.size()) - 1;
    // How the line ended each frame it told of, by frame number: answered, unclear, not sent.
    QMap<int, TFrameEnd> told;
    const auto tell = [&](int n, TDeskOutcome outcome, const QString& reason) {
        if (n >= first && n <= last)
            told.insert(n, {outcome, reason});
    };
    const QMetaObject::Connection answers =
        connect(&Line, &TLine::FrameAnswered, this, [&](int n, bool ack) {
            tell(n, ack ? TDeskOutcome::Done : TDeskOutcome::Refused,
                 ack ? QString() : QStringLiteral("the projector answered NAK"));
        });
    const QMetaObject::Connection unclear =
        connect(&Line, &TLine::FrameUnclear, this,
                [&](int n, const QString& reason) { tell(n, TDeskOutcome::Unclear, reason); });
    const QMetaObject::Connection notSent =
        connect(&Line, &TLine::FrameNotSent, this,
                [&](int n, const QString& reason) { tell(n, TDeskOutcome::NotSent, reason); });
    for (const QByteArray& frame : frames)
        Line.QueueFrame(frame);
    // The link ends every frame within its time-out, once the port has opened: a network port may
    // take that long again to connect.
    const int waitMs = int(frames.size()) * 3 * AnswerWaitMs;
    WaitUntil(
        [&] {
            for (int n = first; n <= last; ++n) {
                if (!told.contains(n) && Line.FrameOutstanding(n))
                    return false;
            }
            return true;
        },
        waitMs, false);
    disconnect(answers);
    disconnect(unclear);
    disconnect(notSent);
    // Frames still queued when the wait gave up on them are told as not sent, and so they must
    // stay: quorvanectl is the line's one user, and nothing it has given up on goes out later.
    if (last > Line.LastSentFrame() && Line.FrameOutstanding(last))
        Line.ClearSendQueue();

    // The first frame that did not end well tells how the frames ended.
    for (int n = first; n <= last; ++n) {
        const auto known = told.constFind(n);
        if (known != told.cend()) {
            if (known->outcome != TDeskOutcome::Done)
                return *known;
            continue;
        }
        // Frames go on the line in order: one after the last sent never went out.
        if (n > Line.LastSentFrame())
            return {TDeskOutcome::NotSent,
                    QStringLiteral("still waiting to go out when the wait for it ended")};
        const QString trouble = Line.LinkTrouble();
        return {TDeskOutcome::NoAnswer,
                trouble.isEmpty() ? QStringLiteral("no acknowledgement came") : trouble};
    }
    return {TDeskOutcome::Done, QString()};
}

std::optional<TCtlRun::TSourceRecord> TCtlRun::AskSource(int projector, TFrameEnd& end)
{
    std::optional<TSourceRecord> record;
    const QMetaObject::Connection records =
        connect(&Line, &TLine::SourceRecord, this,
                [&](int addr, quint8 dat1, quint8 dat2, quint8 dat3, quint8 dat4) {
                    if (addr == projector)
                        record = TSourceRecord{dat1, dat2, dat3, dat4};
                });
    end = SendFrames({Command(projector, Cmd::ReadSourceRecord)});
    if (end.outcome == TDeskOutcome::Done &&
        !WaitUntil([&] { return record.has_value(); }, AnswerWaitMs, true))
        end = NoAnswerUnlessStopped(QStringLiteral("no source record came"));
    disconnect(records);
    return end.outcome == TDeskOutcome::Done ? record : std::nullopt;
}

std::optional<TCtlRun::TSourceRecord> TCtlRun::SelectSource(int projector, int source,
                                                            TFrameEnd& end)
{
    emit Doing(QStringLiteral("projector %1: switching to source %2").arg(projector).arg(source));
    // By the digit keys, as on the remote control.
    QList<QByteArray> keys;
    if (source == 93)
        keys.append(Command(projector, Cmd::KeyDigit9));
    keys.append(Command(projector, Cmd::KeyDigit3));
    end = SendFrames(keys);
    if (end.outcome != TDeskOutcome::Done)
        return std::nullopt;
    QElapsedTimer switching;
    switching.start();
    for (;;) {
        const std::optional<TSourceRecord> record = AskSource(projector, end);
        if (!record || (*record)[2] == source)
            return record;
        if (switching.elapsed() + SourceAskPauseMs > SourceSwitchLimitMs) {
            end = {TDeskOutcome::NoAnswer,
                   QStringLiteral("the projector stayed on source %1").arg((*record)[2])};
            return std::nullopt;
        }
        // A stop cuts the pause short; the next question then does not go out.
        WaitUntil([] { return false; }, SourceAskPauseMs, true);
    }
}

QByteArray TCtlRun::AskBlock(int projector, const TSourceRecord& record, TFrameEnd& end)
{
    QByteArray block;
    const QMetaObject::Connection blocks = connect(
        &Line, &TLine::BlockAnswer, this, [&](const QByteArray& answer) { block = answer; });
    const auto [dat1, dat2, dat3, dat4] = record;
    end = SendFrames({Command(projector, Cmd::ReadBlock, dat1, dat2, dat3, dat4)});
    if (end.outcome == TDeskOutcome::Done &&
        !WaitUntil([&] { return !block.isEmpty(); }, AnswerWaitMs, true))
        end = NoAnswerUnlessStopped(QStringLiteral("no block came"));
    disconnect(blocks);
    return end.outcome == TDeskOutcome::Done ? block : QByteArray();
}
