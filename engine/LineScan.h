#pragma once

// The state of a scan of the line while it runs: the address in hand, the phase of its question
// and what the scan watches on the line meanwhile. What the scan found is its report
// (ScanReport.h).

struct TLineScan {
    enum class Phase {
        Off,         // no scan runs
        WaitLine,    // waits until the link is idle and the send queue empty, then asks
        AwaitAck,    // the question is on the line; waits for its acknowledgement
        AwaitRecord, // acknowledged; waits for the source record
        Quiet,       // waits until the line has been quiet for a while, dropping late bytes
    };

    Phase phase = Phase::Off;
    int address = 0;         // the address in hand, 1..16
    int ticks = 0;           // scan ticks spent in the phase
    bool cancelling = false; // cancel asked: end once the address in hand is done with
    bool recordSeen = false; // the source record of the address in hand came
    int source = 0;          // its source number
    // A source record of another address came instead: the acknowledgement taken was most likely
    // that address's, late. The address in hand is asked once more.
    bool otherRecordSeen = false;
    bool askedAgain = false; // the address in hand is being asked for the second time
    bool askAgain = false;   // after the quiet time, ask the address in hand again
    int frame = 0;           // the number of the question's frame
    bool answered = false;   // the question was answered with ACK or NAK
    bool refused = false;    // the question was answered with NAK
    bool stray = false;      // stray bytes came while the address in hand was waited for
    int quietTicks = 0;      // scan ticks spent in the quiet phase, bytes arriving or not
    // A frame of the operator went out: its answer is the link's, and may come in pieces. The
    // scan neither drops bytes nor asks while it may still come: until the link has been idle
    // for operatorIdleTicks and at most until the link's time-out has passed.
    bool operatorAnswer = false;
    int operatorTicks = 0;     // scan ticks since the operator's frame went out
    int operatorIdleTicks = 0; // scan ticks the link has been idle since
    int frameSeen = 0;         // the line's last frame sent, at the last look
    bool errorFlagAtStart = false;
    // ErrorFlag was set or cleared meanwhile by the operator or over an operator's frame: the
    // scan leaves it as it stands.
    bool errorFlagKept = false;

    bool Running() const { return phase != Phase::Off; }
};
