/*
 * Waits after Start until the line has no frame queued and no answer awaited, or its port is
 * closed, then emits Settled. The line's signals lead through Recheck to a Check at the next turn
 * of the event loop; the Limit timer ends the wait without that check.
 */
#include "QueuedFramesSettling.h"

#include "Line.h"

TQueuedFramesSettling::TQueuedFramesSettling(TLine& line, int answerWaitMs, QObject* parent)
    : QObject(parent), Line(line), AnswerWaitMs(answerWaitMs)
{
    Limit.setSingleShot(true);
    connect(&Limit, &QTimer::timeout, this, &TQueuedFramesSettling::End);
    // What may end the line's work: the queue moving on, emptied or frames dropped from it, an acknowledgement no longer
    // awaited, the port closed (logged).
    for (const auto lineMoved : {&TLine::FirstFrameTaken, &TLine::SendQueueCleared})
        connect(&Line, lineMoved, this, &TQueuedFramesSettling::Recheck);
    connect(&Line, &TLine::QueuedFramesDropped, this, &TQueuedFramesSettling::Recheck);
    connect(&Line, &TLine::AwaitedAnswersChanged, this, &TQueuedFramesSettling::Recheck);
    connect(&Line, &TLine::LogLine, this, &TQueuedFramesSettling::Recheck);
}

void TQueuedFramesSettling::Start()
{
    Waiting = true;
    // One time-out more than the frames queued, for an answer already awaited: 3 frames at 2000 ms
    // give 8000 ms.
    Limit.start(int(Line.SendQueue().size() + 1) * AnswerWaitMs);
    // An idle line or a closed port may send no further signal, so the first check is asked for
    // here.
    Recheck();
}

void TQueuedFramesSettling::Recheck()
{
    if (Waiting)
        Rechecking.Ask();
}

void TQueuedFramesSettling::Check()
{
    if (!Waiting)
        return;
    if ((!Line.SendQueue().isEmpty() || Line.AwaitedAnswers() > 0) && Line.PortOpen())
        return;
    End();
}

void TQueuedFramesSettling::End()
{
    if (!Waiting)
        return;
    Waiting = false;
    Limit.stop();
    emit Settled();
}
