#pragma once

// A line over scripted projectors between two ticks of a run: the send ticks go out and the
// answers come in, as the 50 ms ticks and the data event do, until the line is quiet. For the
// tests that link the engine.

#include "Line.h"
#include "ScriptedLine.h"

// False when the line is still not quiet after a thousand rounds.
inline bool SettleLine(TLine& line, ScriptedLine& port)
{
    for (int round = 0; round < 1000; ++round) {
        if (port.HasAnswers())
            port.Deliver();
        else if (line.AwaitedAnswers() == 0 && !line.SendQueue().isEmpty())
            line.TimerSendTimer();
        else
            return true;
    }
    return false;
}
