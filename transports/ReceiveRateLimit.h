#pragma once

// How much of what a network serial server sends is handed on. A 9600-baud line carries at most
// 960 bytes a second; a connection may bring a line's bytes in bursts, but on average no faster.
// Bytes are handed on while the allowance lasts: it grows by RateBytesPerSecond (four times the
// line's) up to BurstBytes, the size of a serial port's receive buffer, and each byte handed on
// spends one. Bytes beyond the allowance are dropped. A connection that keeps running out of
// allowance for floodMs, without the allowance ever filling up again in between, sends far more
// than a line could: a flood, after which the connection is not worth keeping.

#include <QtGlobal>

class ReceiveRateLimit
{
public:
    static constexpr qint64 LineBytesPerSecond = 960;
    static constexpr qint64 RateBytesPerSecond = 4 * LineBytesPerSecond;
    static constexpr qint64 BurstBytes = 2048;

    explicit ReceiveRateLimit(qint64 floodMs);

    // How many of `bytes` bytes arriving at nowMs (a monotonic clock) are handed on: the first
    // ones; the rest are dropped. The allowance is full at the first bytes after Reset().
    qint64 Take(qint64 bytes, qint64 nowMs);
    // Whether bytes have been dropped for floodMs without the allowance filling up in between.
    bool Flooding() const;
    void Reset();

private:
    qint64 FloodMs;
    double Allowance = BurstBytes;
    qint64 LastMs = -1;
    // When bytes were first and last dropped since the allowance was last full; -1 while none.
    qint64 DroppingSinceMs = -1;
    qint64 LastDropMs = -1;
};
