#pragma once

// The faults that the simulated line can inject, and the seeded dice that decide each one, so
// that a run with the same seed and the same traffic fails in the same places.

#include <QRandomGenerator>
#include <QSet>

namespace Sim
{

struct FaultSettings {
    // Share of good frames that a projector refuses with NAK instead of carrying them out.
    double NakRate = 0;
    // Every block write's data is refused with NAK and not stored, as by a projector that takes
    // no block; its head is acknowledged.
    bool NakBlockData = false;
    // Share of acknowledgement bytes (ACK or NAK) lost on the line; the frame is carried out and
    // an answer record still follows.
    double LoseAckRate = 0;
    // Share of answer records sent with a wrong checksum byte.
    double CorruptRate = 0;
    // Share of answers followed by a burst of 1 to kMaxNoiseBytes random bytes, as a line picks up
    // interference.
    double NoiseRate = 0;
    static constexpr int kMaxNoiseBytes = 8;
    // Addresses whose projector neither answers nor acts.
    QSet<int> Silent;
    quint32 Seed = 1;
};

// Random bytes that the line carries by itself, a burst of Bytes every IntervalMs; none while
// IntervalMs is 0.
struct TrickleSettings {
    int IntervalMs = 0;
    int Bytes = 1;
    static constexpr int kMaxBytes = 2048;
};

class FaultDice
{
public:
    explicit FaultDice(quint32 seed) : Generator(seed) {}

    // True with the probability rate (0..1). A rate of 0 draws nothing, so a fault that is off
    // does not change where the others fall.
    bool Roll(double rate) { return rate > 0 && Generator.generateDouble() < rate; }
    // A whole number from low to high, both included.
    int Between(int low, int high) { return int(Generator.bounded(low, high + 1)); }

private:
    QRandomGenerator Generator;
};

} // namespace Sim
