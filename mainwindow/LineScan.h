#pragma once

// The state of a scan of the line: every address 1..16 is asked for its source record in turn,
// and what each one answered is kept.

#include <array>

// What one address answered to "read source".
enum class TScanReply {
    NotAsked, // not asked yet, or the scan was cancelled or stopped before it
    NoAnswer, // no acknowledgement in time
    Noise,    // bytes came meanwhile that were no answer: the address's answer cannot be told
    Refused,  // acknowledged with NAK
    NoRecord, // acknowledged, but no source record followed in time
    Answered, // acknowledged and sent its source record
};

struct TScanResult {
    TScanReply reply = TScanReply::NotAsked;
    int source = 0; // the source number of the record, when the address answered
};

struct TLineScan {
    static constexpr int AddressCount = 16;

    enum class Phase {
        Off,         // no scan runs
        WaitLine,    // waits until the link is idle and the send queue empty, then asks
        AwaitAck,    // the question is on the line; waits for its acknowledgement
        AwaitRecord, // acknowledged; waits for the source record
        Quiet,       // waits until the line has been quiet for a while, dropping late bytes
    };
    enum class End {
        None,     // running, or never run
        Complete, // every address was asked
        Cancelled,
        PortClosed, // a question could not be sent: no port chosen, or it does not open
    };

    Phase phase = Phase::Off;
    End end = End::None;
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
    int frame = 0;           // the number of the question's frame (QueuedFrames)
    bool answered = false;   // the question was answered with ACK or NAK
    bool refused = false;    // the question was answered with NAK
    bool stray = false;      // stray bytes came while the address in hand was waited for
    int quietTicks = 0;      // scan ticks spent in the quiet phase, bytes arriving or not
    int strayBytes = 0;      // bytes nobody asked for, over the whole scan
    // A frame of the operator went out: its answer is the link's, and may come in pieces. The
    // scan neither drops bytes nor asks while it may still come: until the link has been idle
    // for operatorIdleTicks and at most until the link's time-out has passed.
    bool operatorAnswer = false;
    int operatorTicks = 0;     // scan ticks since the operator's frame went out
    int operatorIdleTicks = 0; // scan ticks the link has been idle since
    int frameSeen = 0;         // FrameOnLine at the last look
    bool errorFlagAtStart = false;
    // ErrorFlag was set or cleared meanwhile by the operator or over an operator's frame: the
    // scan leaves it as it stands.
    bool errorFlagKept = false;
    std::array<TScanResult, AddressCount> results{};

    bool Running() const { return phase != Phase::Off; }
    const TScanResult& Result(int addr) const { return results[size_t(addr - 1)]; }
    TScanResult& Result(int addr) { return results[size_t(addr - 1)]; }
    // Addresses done with so far (the address in hand is not).
    int Done() const
    {
        int done = 0;
        for (const TScanResult& result : results)
            done += result.reply != TScanReply::NotAsked;
        return done;
    }
    // Addresses that answered in any way.
    int Present() const
    {
        int present = 0;
        for (const TScanResult& result : results)
            present += IsPresent(result.reply);
        return present;
    }
    // The lowest and highest address that answered in any way; 0 when none did.
    int LowestPresent() const
    {
        for (int addr = 1; addr <= AddressCount; ++addr)
            if (IsPresent(Result(addr).reply))
                return addr;
        return 0;
    }
    int HighestPresent() const
    {
        for (int addr = AddressCount; addr >= 1; --addr)
            if (IsPresent(Result(addr).reply))
                return addr;
        return 0;
    }
    static bool IsPresent(TScanReply reply)
    {
        return reply == TScanReply::Answered || reply == TScanReply::Refused ||
               reply == TScanReply::NoRecord;
    }
};
