#pragma once

// One quorvanectl command on the line, projector by projector: it queues the command's frames on
// the link, one at a time, and waits for each answer, never longer than the link's time-out, so
// that a run always ends. Each projector's result is told as soon as it is known.
//
//   key, beam, text   one frame per projector; done when acknowledged
//   source            the source record; done when it came, with the source it names
//   read-block        the digit keys of the source (3, or 9 and 3), the source record until the
//                     projector reports that source, then the block read with the record's four
//                     parameters; the block is saved as a block file
//   write-block       the block file read first; then the source as for read-block, and the block
//                     written with the record's parameters, its two pieces each acknowledged

#include "DeskReport.h"
#include "CtlRequest.h"

#include <array>
#include <optional>
#include <QByteArray>
#include <QList>
#include <QObject>

class TLine;

class TCtlRun : public QObject
{
    Q_OBJECT
public:
    // A projector that reports another source is asked again after this pause, until it reports
    // the source selected or this limit has passed since its digit keys were acknowledged.
    static constexpr int SourceAskPauseMs = 1000;
    static constexpr int SourceSwitchLimitMs = 15000;

    // answerWaitMs: how long an answer record may take after its acknowledgement, the link's
    // time-out.
    TCtlRun(TLine& line, TCtlRequest request, int answerWaitMs, QObject* parent = nullptr);

    // Runs the request for each projector in turn; returns the results when all are known, or
    // those of the projectors addressed before a stop.
    QList<TDeskResult> Run(const QList<int>& projectors);
    // Ends the run early (why: what asked for it): frames already queued still get their answer,
    // so that a block write on the line is finished, but no frame goes out after them. The
    // projector in hand is stopped, with why as its reason, unless it was done already; the
    // projectors after it are not addressed.
    void Stop(const QString& why);

signals:
    // What the run is doing now, for the progress line.
    void Doing(const QString& text);
    // A projector's result, as soon as it is known.
    void ResultReady(const TDeskResult& result);

private:
    // How one frame on the line ended.
    struct TFrameEnd {
        TDeskOutcome outcome = TDeskOutcome::NoAnswer;
        QString reason; // empty when acknowledged
    };
    // A source record: Dat1 to Dat4, Dat3 the source number.
    using TSourceRecord = std::array<quint8, 4>;

    // Queues the frames at once, as the window's buttons do, and waits until each is answered,
    // dropped unsent or timed out. Done when all were acknowledged with nothing else on the line;
    // otherwise how the first one that was not ended: refused, unclear, not sent (dropped, or
    // still queued when the wait ended), or no answer.
    TFrameEnd SendFrames(const QList<QByteArray>& frames);
    // Asks the projector for its source record; nothing, with the reason in end, when none came.
    std::optional<TSourceRecord> AskSource(int projector, TFrameEnd& end);
    // Selects the source by its digit keys and asks for the source record until the projector
    // reports it; nothing, with the reason in end, when it does not.
    std::optional<TSourceRecord> SelectSource(int projector, int source, TFrameEnd& end);
    // The block answer that follows a block read; empty when none came.
    QByteArray AskBlock(int projector, const TSourceRecord& record, TFrameEnd& end);
    // Runs the event loop until done() is true or waitMs have passed, or a stop came when
    // stoppable; true when done.
    template <class Done> bool WaitUntil(Done done, int waitMs, bool stoppable);
    // The end of a step that a stop cut short.
    TFrameEnd StoppedEnd() const { return {TDeskOutcome::Stopped, StopReason}; }
    // The end of a wait for an answer that did not come: no answer (why), or cut short by a stop.
    TFrameEnd NoAnswerUnlessStopped(const QString& why) const
    {
        return StopReason.isEmpty() ? TFrameEnd{TDeskOutcome::NoAnswer, why} : StoppedEnd();
    }

    void RunOne(TDeskResult& result);
    void ReadBlock(TDeskResult& result);
    void WriteBlock(TDeskResult& result);

    TLine& Line;
    const TCtlRequest Request;
    const int AnswerWaitMs;
    // Why the run was stopped; empty while it goes on.
    QString StopReason;
};
