#include "ReceiveRateLimit.h"

#include <algorithm>
#include <cmath>

ReceiveRateLimit::ReceiveRateLimit(qint64 floodMs) : FloodMs(floodMs) {}

void ReceiveRateLimit::Reset()
{
    Allowance = BurstBytes;
    LastMs = -1;
    DroppingSinceMs = -1;
    LastDropMs = -1;
}

qint64 ReceiveRateLimit::Take(qint64 bytes, qint64 nowMs)
{
    if (LastMs >= 0) {
        Allowance = std::min(double(BurstBytes),
                             Allowance + double(nowMs - LastMs) * RateBytesPerSecond / 1000.0);
    }
    LastMs = nowMs;
    if (Allowance >= BurstBytes)
        DroppingSinceMs = -1;
    const qint64 handedOn = std::min(bytes, qint64(std::floor(Allowance)));
    Allowance -= double(handedOn);
    if (handedOn < bytes) {
        if (DroppingSinceMs < 0)
            DroppingSinceMs = nowMs;
        LastDropMs = nowMs;
    }
    return handedOn;
}

bool ReceiveRateLimit::Flooding() const
{
    return DroppingSinceMs >= 0 && LastDropMs - DroppingSinceMs >= FloodMs;
}
