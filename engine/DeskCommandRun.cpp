#include "DeskCommandRun.h"

#include "BlockFile.h"
#include "CommPortDriver.h"
#include "Line.h"
#include "UBarco.h"

#include <utility>

TDeskCommandRun::TDeskCommandRun(TLine& line, TDeskRequest request, QList<int> projectors,
                                 int answerWaitMs, QString origin, QObject* parent)
    : QObject(parent), Line(line), Request(std::move(request)), Projectors(std::move(projectors)),
      AnswerWaitMs(answerWaitMs), Origin(std::move(origin)), Settling(line, answerWaitMs)
{
    for (QTimer* limit : {&FramesLimit, &WaitLimit})
        limit->setSingleShot(true);
    const auto tell = [this](int n, TDeskOutcome outcome, const QString& reason) {
        if (Frames && n >= Frames->first && n <= Frames->last)
            Frames->told.insert(n, {outcome, reason});
        Recheck();
    };
    connect(&Line, &TLine::FrameAnswered, this, [tell](int n, bool ack) {
        tell(n, ack ? TDeskOutcome::Done : TDeskOutcome::Refused,
             ack ? QString() : QStringLiteral("the projector answered NAK"));
    });
    connect(&Line, &TLine::FrameUnclear, this,
            [tell](int n, const QString& reason) { tell(n, TDeskOutcome::Unclear, reason); });
    connect(&Line, &TLine::FrameNotSent, this,
            [tell](int n, const QString& reason) { tell(n, TDeskOutcome::NotSent, reason); });
    // What may end a frame's wait or the line's work without telling of a frame: the queue
    // moving on or emptied, an acknowledgement no longer awaited, the port closed (logged).
    for (const auto lineMoved : {&TLine::FirstFrameTaken, &TLine::SendQueueCleared})
        connect(&Line, lineMoved, this, &TDeskCommandRun::Recheck);
    connect(&Line, &TLine::QueuedFramesDropped, this, &TDeskCommandRun::Recheck);
    connect(&Line, &TLine::AwaitedAnswersChanged, this, &TDeskCommandRun::Recheck);
    connect(&Line, &TLine::LogLine, this, &TDeskCommandRun::Recheck);
    connect(&Line, &TLine::SourceRecord, this,
            [this](int addr, quint8 dat1, quint8 dat2, quint8 dat3, quint8 dat4) {
                // Only answers to the run's own frames: a shared line answers others' too.
                if (AwaitingSource && addr == Result.Projector &&
                    Line.LastSentOrigin() == Origin) {
                    SourceReported = TSourceParameters{dat1, dat2, dat3, dat4};
                    Recheck();
                }
            });
    connect(&Line, &TLine::ColourValue, this, [this](int addr, quint8 valueId, int percent) {
        if (addr != Result.Projector || Line.LastSentOrigin() != Origin)
            return;
        const auto awaited = ValuesAwaited.constFind(valueId);
        if (awaited == ValuesAwaited.cend())
            return;
        ValuesReported.append({*awaited, percent});
        ValuesAwaited.erase(awaited);
        Recheck();
    });
    connect(&Line, &TLine::BlockAnswer, this, [this](const QByteArray& block) {
        if (AwaitingBlock && Line.LastSentOrigin() == Origin) {
            BlockReported = block;
            Recheck();
        }
    });
    connect(&FramesLimit, &QTimer::timeout, this, &TDeskCommandRun::EndFrames);
    connect(&WaitLimit, &QTimer::timeout, this, &TDeskCommandRun::EndWait);
    connect(&Settling, &TQueuedFramesSettling::Settled, this, &TDeskCommandRun::Settled);
}

void TDeskCommandRun::Start()
{
    FramesOnLineAtStart = Line.LastSentFrame();
    QMetaObject::invokeMethod(this, &TDeskCommandRun::NextProjector, Qt::QueuedConnection);
}

void TDeskCommandRun::Stop(const QString& why)
{
    if (StopReason.isEmpty())
        StopReason = why;
    Recheck();
}

void TDeskCommandRun::NextProjector()
{
    const qsizetype i = RunResults.size();
    if (i >= Projectors.size() || !StopReason.isEmpty()) {
        Close();
        return;
    }
    Result = DeskResultFor(Request, Projectors[i]);
    emit Doing(QStringLiteral("projector %1 (%2 of %3): %4")
                   .arg(Projectors[i])
                   .arg(i + 1)
                   .arg(Projectors.size())
                   .arg(Result.What));
    RunOne();
}

void TDeskCommandRun::RunOne()
{
    const int projector = Result.Projector;
    const auto send = [this, projector](const QString& command) {
        SendFrames(DeskCommandTable::Frames(command, projector),
                   [this](const TFrameEnd& end) { EndProjector(end); });
    };
    switch (Request.Command) {
    case TDeskCommand::Key:
        send(DeskCommandTable::KeyCommand(Request.KeyName));
        return;
    case TDeskCommand::Beam:
        send(Request.On ? QStringLiteral("beam on") : QStringLiteral("beam off"));
        return;
    case TDeskCommand::Text:
        send(Request.On ? QStringLiteral("text on") : QStringLiteral("text off"));
        return;
    case TDeskCommand::Source:
        if (Request.Source != 0) {
            SelectSource([this] { EndProjector({TDeskOutcome::Done, QString()}); });
            return;
        }
        AskSource([this](const TFrameEnd& end) {
            if (end.outcome == TDeskOutcome::Done)
                Result.ReportedSource = (*SourceReported)[2];
            EndProjector(end);
        });
        return;
    case TDeskCommand::Step:
        Step();
        return;
    case TDeskCommand::Values:
        ReadValues();
        return;
    case TDeskCommand::ReadBlock:
        ReadBlock();
        return;
    case TDeskCommand::WriteBlock:
        WriteBlock();
        return;
    case TDeskCommand::Scan:
    case TDeskCommand::FastSetup:
    case TDeskCommand::Compare:
    case TDeskCommand::ReadAll:
    case TDeskCommand::WriteAll:
        // The scan and the block programs are runs of their own.
        EndProjector({TDeskOutcome::NoAnswer, QString()});
        return;
    }
}

void TDeskCommandRun::EndProjector(const TFrameEnd& end)
{
    Result.Outcome = end.outcome;
    Result.Reason = end.reason;
    emit ResultReady(Result);
    RunResults.append(Result);
    NextProjector();
}

void TDeskCommandRun::Step()
{
    const QList<QByteArray> frames = DeskCommandTable::Frames(
        DeskCommandTable::StepCommand(Request.Value, Request.Up), Result.Projector);
    // Brightness and contrast are not read back.
    if (!DeskCommandTable::ColourValueId(Request.Value)) {
        SendFrames(frames, [this](const TFrameEnd& end) { EndProjector(end); });
        return;
    }
    AskValues(frames, {Request.Value}, QStringLiteral("no value came"),
              [this](const TFrameEnd& end) {
                  if (!ValuesReported.isEmpty())
                      Result.Percent = ValuesReported.first().second;
                  EndProjector(end);
              });
}

void TDeskCommandRun::ReadValues()
{
    QStringList words;
    for (const QString& word : DeskCommandTable::StepValueWords()) {
        if (DeskCommandTable::ColourValueId(word))
            words.append(word);
    }
    AskValues(DeskCommandTable::Frames(QStringLiteral("read values"), Result.Projector), words,
              QStringLiteral("not every value came"), [this](const TFrameEnd& end) {
                  Result.Values = ValuesReported;
                  EndProjector(end);
              });
}

void TDeskCommandRun::ReadBlock()
{
    SelectSource([this] {
        TellBlockDoing(QStringLiteral("reading"));
        BlockReported.clear();
        AwaitingBlock = true;
        Ask(
            DeskCommandTable::Frames(QStringLiteral("read block"), Result.Projector,
                                     {*SourceReported, {}}),
            [this] { return !BlockReported.isEmpty(); }, QStringLiteral("no block came"),
            [this](const TFrameEnd& end) {
                AwaitingBlock = false;
                QString reason;
                if (end.outcome == TDeskOutcome::Done &&
                    !BlockFile::Save(Request.File, BlockFile::LinesFromBlock(BlockReported),
                                     reason)) {
                    EndProjector({TDeskOutcome::FileError,
                                  QStringLiteral("cannot write %1: %2").arg(Request.File, reason)});
                    return;
                }
                EndProjector(end);
            });
    });
}

void TDeskCommandRun::WriteBlock()
{
    // Nothing goes on the line for a file that cannot be read or is no well-formed block file.
    const BlockFile::TBlockRead read = BlockFile::ReadBlock(Request.File);
    if (read.outcome != BlockFile::TBlockRead::Outcome::Block) {
        EndProjector({TDeskOutcome::FileError,
                      QStringLiteral("cannot %1 %2: %3")
                          .arg(read.outcome == BlockFile::TBlockRead::Outcome::Refused
                                   ? QStringLiteral("use")
                                   : QStringLiteral("read"),
                               Request.File, read.reason)});
        return;
    }
    SelectSource([this, block = read.block] {
        TellBlockDoing(QStringLiteral("writing"));
        // The head and the block data, each acknowledged on its own.
        SendFrames(DeskCommandTable::Frames(QStringLiteral("write block"), Result.Projector,
                                            {*SourceReported, block}),
                   [this](const TFrameEnd& end) { EndProjector(end); });
    });
}

void TDeskCommandRun::SendFrames(const QList<QByteArray>& frames, TStep then)
{
    if (!StopReason.isEmpty()) {
        then(StoppedEnd());
        return;
    }
    const int first = Line.LastQueuedFrame() + 1;
    Frames = TFrameWait{first, first + int(frames.size()) - 1, {}, std::move(then), {}};
    for (const QByteArray& frame : frames) {
        const std::optional<UBarco::Byte> command = UBarco::FrameCommand(frame);
        Frames->reads.append(command && UBarco::AnswersAfterAcknowledgement(*command));
        Line.QueueFrame(frame, Origin);
    }
    // The line ends every frame within its time-out, once the port has opened: a network port
    // may take that long again to connect.
    FramesLimit.start(int(frames.size()) * 3 * AnswerWaitMs);
    Recheck();
}

void TDeskCommandRun::CheckFrames()
{
    if (!Frames)
        return;
    for (int n = Frames->first; n <= Frames->last; ++n) {
        if (Frames->told.contains(n))
            continue;
        if (Line.FrameOutstanding(n))
            return;
        // A read sent and ended without an answer (its time-out): the projector is silent, and
        // the reads after it are not sent, so that they do not hold the line a time-out each. A
        // step that was not acknowledged is still read back: it may have been done.
        if (n <= Line.LastSentFrame() && Frames->reads[n - Frames->first])
            break;
    }
    EndFrames();
}

void TDeskCommandRun::EndFrames()
{
    if (!Frames)
        return;
    const TFrameWait wait = std::move(*Frames);
    Frames.reset();
    FramesLimit.stop();
    // Frames still queued when the wait gave up on them are told as not sent, and so they must
    // stay: nothing the run has given up on goes out later.
    if (wait.last > Line.LastSentFrame() && Line.FrameOutstanding(wait.last))
        Line.DropQueuedFrames(wait.first, wait.last);
    wait.then(FramesEnd(wait));
}

TDeskCommandRun::TFrameEnd TDeskCommandRun::FramesEnd(const TFrameWait& wait) const
{
    // The first frame that did not end well tells how the frames ended.
    for (int n = wait.first; n <= wait.last; ++n) {
        const auto known = wait.told.constFind(n);
        if (known != wait.told.cend()) {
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

void TDeskCommandRun::Ask(const QList<QByteArray>& frames, std::function<bool()> answered,
                          const QString& noAnswer, TStep then)
{
    SendFrames(frames, [this, answered = std::move(answered), noAnswer,
                        then](const TFrameEnd& end) {
        if (end.outcome != TDeskOutcome::Done) {
            then(end);
            return;
        }
        // Through a port that has closed since (lost, or its server gone) the answer can no
        // longer come: the wait ends at once, and the line's trouble is the reason.
        const auto portClosed = [this] { return !Line.PortOpen(); };
        WaitFor([answered, portClosed] { return answered() || portClosed(); }, AnswerWaitMs,
                [this, answered, portClosed, noAnswer, then](bool) {
                    if (answered())
                        then({TDeskOutcome::Done, QString()});
                    else if (portClosed() && StopReason.isEmpty() && !Line.LinkTrouble().isEmpty())
                        then({TDeskOutcome::NoAnswer, Line.LinkTrouble()});
                    else
                        then(NoAnswerUnlessStopped(noAnswer));
                });
    });
}

void TDeskCommandRun::AskSource(TStep then)
{
    SourceReported.reset();
    AwaitingSource = true;
    Ask(
        DeskCommandTable::Frames(QStringLiteral("read source"), Result.Projector),
        [this] { return SourceReported.has_value(); }, QStringLiteral("no source record came"),
        [this, then](const TFrameEnd& end) {
            AwaitingSource = false;
            then(end);
        });
}

void TDeskCommandRun::AskValues(const QList<QByteArray>& frames, const QStringList& words,
                                const QString& noAnswer, TStep then)
{
    ValuesAwaited.clear();
    ValuesReported.clear();
    for (const QString& word : words)
        ValuesAwaited.insert(*DeskCommandTable::ColourValueId(word), word);
    Ask(
        frames, [this] { return ValuesAwaited.isEmpty(); }, noAnswer,
        [this, then](const TFrameEnd& end) {
            ValuesAwaited.clear();
            then(end);
        });
}

void TDeskCommandRun::SelectSource(std::function<void()> then)
{
    emit Doing(QStringLiteral("projector %1: switching to source %2")
                   .arg(Result.Projector)
                   .arg(Request.Source));
    // By the digit keys, as on the remote control.
    SendFrames(
        DeskCommandTable::Frames(DeskCommandTable::SourceCommand(Request.Source), Result.Projector),
        [this, then](const TFrameEnd& keys) {
            if (keys.outcome != TDeskOutcome::Done) {
                EndProjector(keys);
                return;
            }
            Switching.start();
            AskSourceUntilSwitched([this, then](const TFrameEnd& switched) {
                if (switched.outcome != TDeskOutcome::Done) {
                    EndProjector(switched);
                    return;
                }
                then();
            });
        });
}

void TDeskCommandRun::TellBlockDoing(const QString& doing)
{
    emit Doing(QStringLiteral("projector %1: %2 the block of source %3")
                   .arg(Result.Projector)
                   .arg(doing)
                   .arg(Request.Source));
}

void TDeskCommandRun::AskSourceUntilSwitched(TStep then)
{
    AskSource([this, then](const TFrameEnd& end) {
        if (end.outcome != TDeskOutcome::Done || (*SourceReported)[2] == Request.Source) {
            then(end);
            return;
        }
        if (Switching.elapsed() + SourceAskPauseMs > SourceSwitchLimitMs) {
            then({TDeskOutcome::NoAnswer,
                  QStringLiteral("the projector stayed on source %1").arg((*SourceReported)[2])});
            return;
        }
        // A stop cuts the pause short; the next question then does not go out.
        WaitFor([] { return false; }, SourceAskPauseMs,
                [this, then](bool) { AskSourceUntilSwitched(then); });
    });
}

void TDeskCommandRun::WaitFor(std::function<bool()> done, int waitMs,
                              std::function<void(bool done)> then)
{
    WaitDone = std::move(done);
    WaitThen = std::move(then);
    WaitLimit.start(waitMs);
    Recheck();
}

void TDeskCommandRun::CheckWait()
{
    if (WaitThen && (WaitDone() || !StopReason.isEmpty()))
        EndWait();
}

void TDeskCommandRun::EndWait()
{
    if (!WaitThen)
        return;
    const std::function<void(bool)> then = std::exchange(WaitThen, nullptr);
    WaitLimit.stop();
    then(WaitDone());
}

void TDeskCommandRun::Close()
{
    if (RunResults.size() < Projectors.size()) {
        const QString words = QStringLiteral("stopped: %1; projectors %2..%3 not addressed")
                                  .arg(StopReason)
                                  .arg(Projectors[RunResults.size()])
                                  .arg(Projectors.last());
        QList<TDeskResult> left;
        for (qsizetype i = RunResults.size(); i < Projectors.size(); ++i) {
            TDeskResult result = DeskResultFor(Request, Projectors[i]);
            result.Outcome = TDeskOutcome::Stopped;
            result.Reason = QStringLiteral("not addressed: ") + StopReason;
            left.append(result);
        }
        RunResults.append(left);
        emit LeftOut(words, left);
    }
    const int status = DeskExitStatus(RunResults, Line.LastSentFrame() > FramesOnLineAtStart);
    emit Finished(DeskCommandClosing(Request, RunResults, StopReason, status), status);
    if (StopReason.isEmpty()) {
        emit Settled();
        return;
    }
    Settling.Start();
}
