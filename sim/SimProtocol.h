#pragma once

// The bytes of the projectors' line protocol, as the simulated projectors understand them.

#include <cstdint>
#include <QByteArray>

namespace Sim
{

constexpr std::uint8_t kStartByte = 0x02;
constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kNak = 0x15;

constexpr int kBlockSize = 240;
// Answer record: Addr, Cmd, Dat1..Dat4 and their sum, all plain.
constexpr int kRecordSize = 7;

namespace Cmd
{
constexpr std::uint8_t kDigit0 = 0x10; // digit keys 0..9 are 0x10..0x19
constexpr std::uint8_t kDigit9 = 0x19;
constexpr std::uint8_t kReadSourceRecord = 0x4A;
constexpr std::uint8_t kSwitch = 0x51;
constexpr std::uint8_t kWriteBlock = 0x71;
constexpr std::uint8_t kReadBlock = 0x72;
constexpr std::uint8_t kStepValue = 0x79;
constexpr std::uint8_t kReadValue = 0x7A;
} // namespace Cmd

// Checksums are plain sums of bytes, mod 256.
inline std::uint8_t ByteSum(const QByteArray& bytes)
{
    std::uint8_t sum = 0;
    for (const char b : bytes)
        sum = std::uint8_t(sum + std::uint8_t(b));
    return sum;
}

} // namespace Sim
