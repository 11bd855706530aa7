#pragma once

// What a scan of the line found: per address 1..16, what it answered to "read source", and how
// the scan ended. A scan's report grows while it runs; once it has ended, it is the scan's result.

#include "UBarco.h"

#include <array>
#include <cstddef>
#include <QString>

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

struct TScanReport {
    // The scan asks every address, 1 to AddressCount.
    static constexpr int AddressCount = UBarco::HighestAddress;

    enum class End {
        None,     // running, or never run
        Complete, // every address was asked
        Cancelled,
        PortClosed, // a question could not be sent: no port chosen, or it does not open
    };

    End end = End::None;
    int strayBytes = 0; // bytes nobody asked for, over the whole scan
    std::array<TScanResult, AddressCount> results{};

    const TScanResult& Result(int addr) const { return results[std::size_t(addr - 1)]; }
    TScanResult& Result(int addr) { return results[std::size_t(addr - 1)]; }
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

// What the address answered, in words for people: "no answer", "unclear (noise)", ...
inline QString ScanReplyWords(TScanReply reply)
{
    switch (reply) {
    case TScanReply::NotAsked:
        return QStringLiteral("not asked");
    case TScanReply::NoAnswer:
        return QStringLiteral("no answer");
    case TScanReply::Noise:
        return QStringLiteral("unclear (noise)");
    case TScanReply::Refused:
        return QStringLiteral("refused (NAK)");
    case TScanReply::NoRecord:
        return QStringLiteral("no source record");
    case TScanReply::Answered:
        return QStringLiteral("answered");
    }
    return QString();
}
