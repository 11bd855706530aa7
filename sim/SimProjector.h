#pragma once

// One simulated projector: what it holds and how its keys and settings change it. It knows
// nothing of frames or of the line; SimLine decides which of these operations a frame calls.

#include "SimProtocol.h"

#include <array>
#include <cstdint>
#include <QByteArray>

namespace Sim
{

constexpr int kFirstAddress = 1;
constexpr int kLastAddress = 16;
constexpr int kMaxColourValue = 127;

// The two sources that carry a block; every projector starts on the first.
constexpr std::array<int, 2> kSources = {3, 93};

// Value ids of the six colour values, in this order: red gain, blue gain, red cut-off, blue
// cut-off, green gain, green cut-off.
constexpr std::uint8_t kFirstValueId = 0x39;
constexpr std::uint8_t kLastValueId = 0x3E;

// Switch functions of command 0x51.
constexpr std::uint8_t kSwitchPause = 1;
constexpr std::uint8_t kSwitchText = 6;

// The four source parameters that a projector reports for a source; Dat3 is the source number.
struct SourceRecord {
    std::uint8_t Dat1 = 0;
    std::uint8_t Dat2 = 0;
    std::uint8_t Dat3 = 0;
    std::uint8_t Dat4 = 0;
};

bool IsValueId(std::uint8_t id);

class Projector
{
public:
    // The power-up state: source 3, and records, blocks and colour values that differ from one
    // address to the next (every block holds a 0x02 somewhere).
    explicit Projector(int address);

    int Address() const { return OwnAddress; }
    int CurrentSource() const { return Source; }

    // source must be 3 or 93.
    SourceRecord Record(int source) const;
    const QByteArray& Block(int source) const;
    // block must hold exactly kBlockSize bytes.
    void SetBlock(int source, const QByteArray& block);

    // Digit keys choose a source: 3 selects source 3, 9 followed by 3 selects source 93. Any
    // other key, or any other command, ends a started entry.
    void PressDigit(int digit);
    void EndDigitEntry();

    // id must satisfy IsValueId. A step moves the value by a signed amount and stops at 0 and 127.
    int ColourValue(std::uint8_t id) const;
    void StepColourValue(std::uint8_t id, std::int8_t step);

    // Switch function kSwitchPause or kSwitchText; any other function changes nothing.
    void Switch(std::uint8_t function, bool on);
    bool Paused() const { return PauseOn; }
    bool TextShown() const { return TextOn; }

private:
    static int SourceIndex(int source);

    int OwnAddress;
    int Source = kSources[0];
    bool NineEntered = false;
    std::array<SourceRecord, kSources.size()> Records;
    std::array<QByteArray, kSources.size()> Blocks;
    std::array<int, kLastValueId - kFirstValueId + 1> ColourValues;
    bool PauseOn = false;
    bool TextOn = false;
};

} // namespace Sim
