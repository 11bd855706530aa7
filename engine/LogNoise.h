#pragma once

// What a line of the traffic log tells of noise on the line: nothing (a fact: a frame, an answer,
// a time-out, the port), bytes received that wait to be read, or bytes that were no answer. The
// day's log sums up the lines about noise instead of keeping each one (LineLogDigest.h); the
// window's traffic log shows them all.

#include "StrayTally.h"

struct TLogNoise {
    enum class Kind {
        None,         // a fact
        Received,     // the bytes of a data event that found noise: they are told by the
                      // event's other lines, as noise or as the answers they held
        Held,         // the bytes of a data event that found nothing yet: they wait for more, and
                      // the event that reads them tells of them as noise or as an answer
        HeldTimedOut, // a fact: the held bytes timed out; the line shows them
        Stray,        // bytes taken where an acknowledgement was awaited, or not shown one by one
        BadRecord,    // a record that failed its checksum
        LateAnswer,   // bytes dropped after a time-out
    };
    Kind kind = Kind::None;
    TStrayTally bytes; // the bytes that the line tells of as noise

    // Held bytes are yet to be told apart; a time-out is a fact.
    bool IsNoise() const
    {
        return kind == Kind::Received || kind == Kind::Stray || kind == Kind::BadRecord ||
               kind == Kind::LateAnswer;
    }
};
