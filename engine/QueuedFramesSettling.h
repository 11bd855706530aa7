#pragma once

// After a stop: the frames still queued on the line go out and get their answers, each within the
// line's time-out, so that no block write is left half sent. Through a port that is not open, or
// no longer, nothing can go out: the wait ends at once then. Whoever stopped a run waits for
// Settled before it lets go of the line.

#include "NextTurnCheck.h"

#include <QObject>
#include <QTimer>

class TLine;

class TQueuedFramesSettling : public QObject
{
    Q_OBJECT
public:
    // answerWaitMs: the line's time-out, which each queued frame may take.
    TQueuedFramesSettling(TLine& line, int answerWaitMs, QObject* parent = nullptr);

    // Starts the wait; Settled comes once nothing is queued or awaited, at the latest when every
    // frame queued now has had its time-out, and never before the event loop runs.
    void Start();

signals:
    void Settled();

private:
    // Asks again, at the next turn of the event loop, once the line has finished the step that
    // changed it.
    void Recheck();
    void Check();
    void End();

    TLine& Line;
    const int AnswerWaitMs;
    bool Waiting = false;
    TNextTurnCheck Rechecking{this, [this] { Check(); }};
    QTimer Limit;
};
