#pragma once

// A command of the desk over its projectors, one after the other (key, beam, text, source, step,
// values, read-block, write-block): it queues the command's frames on the line and waits for each
// answer, never longer than the line's time-out, so that a run always ends. It is driven by the
// line's signals and its own timers alone; each projector's result is told as soon as it is
// known, and the run's closing at its end.
//
//   key, beam, text   one frame per projector; done when acknowledged
//   source            the source record; done when it came, with the source it names. With a
//                     source to switch to: its digit keys (3, or 9 and 3), then the source record
//                     until the projector reports that source; done then
//   step              brightness and contrast: one frame, done when acknowledged; a colour value:
//                     the step and the value's read-back, done when both were acknowledged and
//                     the value came, with its percentage
//   values            the six colour values' read-backs; done when every value came, with the
//                     percentage of each that came
//   read-block        the digit keys of the source (3, or 9 and 3), the source record until the
//                     projector reports that source, then the block read with the record's four
//                     parameters; the block is saved as a block file
//   write-block       the block file read first; then the source as for read-block, and the block
//                     written with the record's parameters, its two pieces each acknowledged

#include "DeskCommandTable.h"
#include "DeskReport.h"
#include "NextTurnCheck.h"
#include "QueuedFramesSettling.h"

#include <functional>
#include <optional>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTimer>
#include <utility>

class TLine;

class TDeskCommandRun : public QObject
{
    Q_OBJECT
public:
    // A projector that reports another source is asked again after this pause, until it reports
    // the source selected or this limit has passed since its digit keys were acknowledged.
    static constexpr int SourceAskPauseMs = 1000;
    static constexpr int SourceSwitchLimitMs = 15000;

    // answerWaitMs: how long an answer record may take after its acknowledgement, the line's
    // time-out; origin: the program that asked for the run, which its frames carry
    // (TLine::QueueFrame).
    TDeskCommandRun(TLine& line, TDeskRequest request, QList<int> projectors, int answerWaitMs,
                    QString origin = QString(), QObject* parent = nullptr);

    // Runs the request for each projector in turn, from the next turn of the event loop on.
    void Start();
    // Ends the run early (why: what asked for it): frames already queued still get their answer,
    // so that a block write on the line is finished, but no frame goes out after them. The
    // projector in hand is stopped, with why as its reason, unless it was done already; the
    // projectors after it are not addressed.
    void Stop(const QString& why);

    // The results so far, one per projector addressed; at the end one per projector.
    const QList<TDeskResult>& Results() const { return RunResults; }

signals:
    // What the run is doing now, for the progress line.
    void Doing(const QString& text);
    // A projector's result, as soon as it is known.
    void ResultReady(const TDeskResult& result);
    // A stop left projectors out: words says which ("stopped: WHY; projectors 5..6 not
    // addressed"), results holds a stopped result for each.
    void LeftOut(const QString& words, const QList<TDeskResult>& results);
    // The run has ended: its closing and its exit status.
    void Finished(const TDeskClosing& closing, int status);
    // Then, after a stop, the frames queued before it have had their answers: nothing of the run
    // is left on the line. Without a stop this follows Finished at once.
    void Settled();

private:
    // How frames on the line ended.
    struct TFrameEnd {
        TDeskOutcome outcome = TDeskOutcome::NoAnswer;
        QString reason; // empty when acknowledged
    };
    using TStep = std::function<void(const TFrameEnd& end)>;

    void NextProjector();
    void RunOne();
    void EndProjector(const TFrameEnd& end);
    void Step();
    void ReadValues();
    void ReadBlock();
    void WriteBlock();

    // Queues the frames at once, as the window's buttons do, and waits until each is answered,
    // dropped unsent or timed out; a stop does not cut this wait short. Then: done when all were
    // acknowledged with nothing else on the line; otherwise how the first one that was not
    // ended: refused, unclear, not sent (dropped, or still queued when the wait ended), or no
    // answer.
    void SendFrames(const QList<QByteArray>& frames, TStep then);
    // Asks, at the next turn of the event loop (once the line's step in hand is over and its
    // state whole again), whether the wait in hand is over, and ends it when it is.
    void Recheck() { Rechecking.Ask(); }
    TNextTurnCheck Rechecking{this, [this] {
                                  CheckFrames();
                                  CheckWait();
                              }};
    void CheckFrames();
    void EndFrames();
    // Sends the frames, then waits for the answer that they ask for, until answered() is true;
    // then: done, or why not.
    void Ask(const QList<QByteArray>& frames, std::function<bool()> answered,
             const QString& noAnswer, TStep then);
    // Asks the projector for its source record; then: done with the record in SourceReported, or
    // the reason.
    void AskSource(TStep then);
    // Sends the frames, then waits until the projector has read back each colour value of words
    // ("red-gain"); then: done when all came, or why not, with those that came in ValuesReported.
    void AskValues(const QList<QByteArray>& frames, const QStringList& words,
                   const QString& noAnswer, TStep then);
    // Selects the request's source by its digit keys and asks for the source record until the
    // projector reports it; then goes on, with the record in SourceReported. A projector that
    // does not switch ends there, with the reason.
    void SelectSource(std::function<void()> then);
    void AskSourceUntilSwitched(TStep then);
    // Tells what the run does with the block of the source selected: "reading", "writing".
    void TellBlockDoing(const QString& doing);
    // Waits until done() is true or waitMs have passed, or a stop came; then tells whether
    // done() is true.
    void WaitFor(std::function<bool()> done, int waitMs, std::function<void(bool done)> then);
    void CheckWait();
    void EndWait();
    // Tells the results of the projectors that a stop left out, and the closing. After a stop
    // the frames still queued go out and get their answers, each within the line's time-out, so
    // that no block write is left half sent, before the run has settled. Through a port that is
    // not open, or no longer, nothing can go out: the run does not wait for it.
    void Close();
    // The end of a step that a stop cut short.
    TFrameEnd StoppedEnd() const { return {TDeskOutcome::Stopped, StopReason}; }
    // The end of a wait for an answer that did not come: no answer (why), or cut short by a stop.
    TFrameEnd NoAnswerUnlessStopped(const QString& why) const
    {
        return StopReason.isEmpty() ? TFrameEnd{TDeskOutcome::NoAnswer, why} : StoppedEnd();
    }

    TLine& Line;
    const TDeskRequest Request;
    const QList<int> Projectors;
    const int AnswerWaitMs;
    const QString Origin;
    // Why the run was stopped; empty while it goes on.
    QString StopReason;
    QList<TDeskResult> RunResults;
    // The projector in hand, and its result as it stands.
    TDeskResult Result;
    int FramesOnLineAtStart = 0;

    // The frame wait in hand: the numbers of its frames, how the line ended each it told of, and
    // what comes after it; whether each frame reads from the projector.
    struct TFrameWait {
        int first = 0;
        int last = 0;
        QMap<int, TFrameEnd> told;
        TStep then;
        QList<bool> reads;
    };
    std::optional<TFrameWait> Frames;
    QTimer FramesLimit;
    // How the frames of the wait ended, as SendFrames tells it.
    TFrameEnd FramesEnd(const TFrameWait& wait) const;

    // The answer wait in hand (a source record, a block, a pause), or none.
    std::function<bool()> WaitDone;
    std::function<void(bool done)> WaitThen;
    QTimer WaitLimit;

    // What the projector in hand has answered, while it is asked: its source record, its block.
    bool AwaitingSource = false;
    std::optional<TSourceParameters> SourceReported;
    bool AwaitingBlock = false;
    QByteArray BlockReported;
    // The colour values still awaited, by id with the word of each, and those that came, each
    // with its percentage, in the order they came.
    QMap<quint8, QString> ValuesAwaited;
    QList<std::pair<QString, int>> ValuesReported;
    QElapsedTimer Switching;

    TQueuedFramesSettling Settling;
};
