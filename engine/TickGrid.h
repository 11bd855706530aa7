#pragma once

// The grid of a periodic tick: where its next tick falls when the timer is stopped for a while and
// started again, so that a resting tick wakes in the phase it would have kept had it run on.

#include <QtGlobal>

// The time from now to the next tick of the grid, given that `restedMs` ago the next tick was
// `remainingMs` away. 0 when a tick of the grid falls on this very moment or the period is not
// positive.
constexpr qint64 MsToNextGridTick(qint64 remainingMs, qint64 restedMs, qint64 periodMs)
{
    if (periodMs <= 0)
        return 0;
    const qint64 left = remainingMs - restedMs;
    return left >= 0 ? left % periodMs : (left % periodMs + periodMs) % periodMs;
}
