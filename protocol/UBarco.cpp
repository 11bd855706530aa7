#include "UBarco.h"

#include <array>

namespace UBarco
{
namespace
{

// The smallest K for which no plain byte plus K is 0x02 and K itself is not 0x02.
// Each byte rules out one K, so the search ends after at most plain.size() + 1 values.
Byte FrameOffset(const QByteArray& plain)
{
    std::array<bool, 256> refused{};
    refused[FrameStart] = true;
    for (const char c : plain)
        refused[Byte(FrameStart - Byte(c))] = true;
    Byte k = 0;
    while (refused[k])
        ++k;
    return k;
}

// 0x02, K, then every plain byte plus K.
QByteArray Frame(const QByteArray& plain)
{
    const Byte k = FrameOffset(plain);
    QByteArray frame(plain.size() + 2, Qt::Uninitialized);
    char* out = frame.data();
    *out++ = char(FrameStart);
    *out++ = char(k);
    for (const char c : plain)
        *out++ = char(Byte(Byte(c) + k));
    return frame;
}

QByteArray Head(Byte addr, Byte cmd, Byte dat1, Byte dat2, Byte dat3, Byte dat4)
{
    QByteArray head;
    head.reserve(BlockWriteFrameSize);
    for (const Byte b : {addr, cmd, dat1, dat2, dat3, dat4})
        head.append(char(b));
    head.append(char(Checksum(head)));
    return head;
}

} // namespace

QByteArray BuildCommand(Byte addr, Byte cmd, Byte dat1, Byte dat2, Byte dat3, Byte dat4)
{
    return Frame(Head(addr, cmd, dat1, dat2, dat3, dat4));
}

QByteArray BuildBlockWrite(Byte addr, Byte cmd, Byte dat1, Byte dat2, Byte dat3, Byte dat4,
                           const QByteArray& block)
{
    const QByteArray data = block.leftJustified(BlockSize, '\0', true);
    QByteArray plain = Head(addr, cmd, dat1, dat2, dat3, dat4);
    plain.append(data);
    plain.append(char(Checksum(data)));
    return Frame(plain);
}

QByteArray BuildSwitch(Byte addr, Byte function, Byte state)
{
    return BuildCommand(addr, Cmd::Switch, function, 0, 0, state);
}

QByteArray BuildStep(Byte addr, Byte valueId, Byte step)
{
    return BuildCommand(addr, Cmd::StepValue, valueId, 0, step, 0);
}

QByteArray BuildReadValue(Byte addr, Byte valueId)
{
    return BuildCommand(addr, Cmd::ReadValue, valueId, 0, 0, 0);
}

std::optional<Byte> FrameCommand(const QByteArray& frame)
{
    // 0x02, K, then the address and the command, each plus K.
    if (frame.size() < 4 || Byte(frame[0]) != FrameStart)
        return std::nullopt;
    return Byte(Byte(frame[3]) - Byte(frame[1]));
}

bool AnswersAfterAcknowledgement(Byte cmd)
{
    return cmd == Cmd::ReadSourceRecord || cmd == Cmd::ReadBlock || cmd == Cmd::ReadValue;
}

int ValueToPercent(Byte v)
{
    return (200 * (v & 0x7F) + 127) / 254;
}

Byte Checksum(const QByteArray& bytes)
{
    Byte sum = 0;
    for (const char c : bytes)
        sum = Byte(sum + Byte(c));
    return sum;
}

} // namespace UBarco
