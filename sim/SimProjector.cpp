/*
 * Holds the state of one simulated projector and the rules by which keys, steps and switches
 * change it. The constructor derives the starting data from the address by formula. Data kept per
 * source sits in arrays parallel to kSources, and SourceIndex turns a source number into the
 * position in them.
 */
#include "SimProjector.h"

#include <algorithm>

namespace Sim
{
namespace
{

SourceRecord DefaultRecord(int address, int sourceIndex)
{
    // Address 1 with index 0 gives 0x11, 0x51, 3, 0xA1. The step of 0x20 keeps the two sources
    // apart over addresses 1 to 16: Dat1 runs from 0x11 to 0x20, then from 0x31 to 0x40.
    const auto a = std::uint8_t(address);
    const auto s = std::uint8_t(sourceIndex);
    return {std::uint8_t(0x10 + 0x20 * s + a), std::uint8_t(0x50 + 0x20 * s + a),
            std::uint8_t(kSources[sourceIndex]), std::uint8_t(0xA0 + 0x20 * s + a)};
}

QByteArray DefaultBlock(int address, int sourceIndex)
{
    QByteArray block(kBlockSize, '\0');
    for (int i = 0; i < kBlockSize; ++i)
        block[i] = char(i * 7 + address * 29 + sourceIndex * 101);
    // A 0x02 in the data makes the frame offset of a block write move off 0.
    block[(address * 11 + sourceIndex * 5) % kBlockSize] = 0x02;
    return block;
}

} // namespace

bool IsValueId(std::uint8_t id)
{
    return id >= kFirstValueId && id <= kLastValueId;
}

Projector::Projector(int address) : OwnAddress(address)
{
    for (std::size_t s = 0; s < kSources.size(); ++s) {
        Records[s] = DefaultRecord(address, int(s));
        Blocks[s] = DefaultBlock(address, int(s));
    }
    // The results run from 25 (address 1, first value) to 110 (address 16, last value), within
    // kMaxColourValue.
    for (std::size_t v = 0; v < ColourValues.size(); ++v)
        ColourValues[v] = 24 + 14 * int(v) + address;
}

int Projector::SourceIndex(int source)
{
    return int(std::find(kSources.begin(), kSources.end(), source) - kSources.begin());
}

SourceRecord Projector::Record(int source) const
{
    return Records[SourceIndex(source)];
}

const QByteArray& Projector::Block(int source) const
{
    return Blocks[SourceIndex(source)];
}

void Projector::SetBlock(int source, const QByteArray& block)
{
    Blocks[SourceIndex(source)] = block;
}

void Projector::PressDigit(int digit)
{
    // 9 9 3 selects source 93, since a second 9 renews the entry; 9 5 3 selects source 3.
    if (digit == 3) {
        Source = NineEntered ? 93 : 3;
        NineEntered = false;
        return;
    }
    NineEntered = digit == 9;
}

void Projector::EndDigitEntry()
{
    NineEntered = false;
}

int Projector::ColourValue(std::uint8_t id) const
{
    return ColourValues[id - kFirstValueId];
}

void Projector::StepColourValue(std::uint8_t id, std::int8_t step)
{
    int& value = ColourValues[id - kFirstValueId];
    // The sum is an int, so 120 plus 10 is cut to 127 and does not wrap.
    value = std::clamp(value + step, 0, kMaxColourValue);
}

void Projector::Switch(std::uint8_t function, bool on)
{
    if (function == kSwitchPause)
        PauseOn = on;
    else if (function == kSwitchText)
        TextOn = on;
}

} // namespace Sim
