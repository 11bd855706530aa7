#pragma once

// Command frames of the projectors' RS-232 protocol, the tables of command codes, switch
// functions and colour value ids, and the conversion of a reported colour value to a percentage.
//
// A command frame is 9 bytes: 0x02, the frame offset K, then Addr, Cmd, Dat1..Dat4 and the checksum
// (the sum of the six plain bytes), each plus K. K is the smallest value for which 0x02 stands
// nowhere after the start byte. A block-write frame carries 240 data bytes and their sum after
// the head, with the same K, 250 bytes in all.

#include <cstdint>
#include <optional>
#include <QByteArray>

namespace UBarco
{

using Byte = std::uint8_t;

// Command codes.
namespace Cmd
{
inline constexpr Byte KeyEnter = 0x07;
inline constexpr Byte KeyExit = 0x08;
inline constexpr Byte KeyAdjust = 0x09;
inline constexpr Byte KeyText = 0x0D;
inline constexpr Byte KeyStandby = 0x0E;
inline constexpr Byte KeyDigit0 = 0x10; // digit n is KeyDigit0 + n
inline constexpr Byte KeyDigit3 = 0x13;
inline constexpr Byte KeyDigit9 = 0x19;
inline constexpr Byte KeyCursorUp = 0x21;
inline constexpr Byte KeyCursorDown = 0x22;
inline constexpr Byte KeyCursorRight = 0x23;
inline constexpr Byte KeyCursorLeft = 0x24;
inline constexpr Byte ContrastUp = 0x28;
inline constexpr Byte ContrastDown = 0x29;
inline constexpr Byte BrightnessUp = 0x2A;
inline constexpr Byte BrightnessDown = 0x2B;
inline constexpr Byte ReadSourceRecord = 0x4A;
inline constexpr Byte Switch = 0x51;
inline constexpr Byte WriteBlock = 0x71;
inline constexpr Byte ReadBlock = 0x72;
inline constexpr Byte StepValue = 0x79;
inline constexpr Byte ReadValue = 0x7A;

constexpr Byte KeyDigit(int n)
{
    return Byte(KeyDigit0 + n);
}
} // namespace Cmd

// Switch functions of Cmd::Switch (Dat1) and their states (Dat4).
namespace SwitchFunction
{
inline constexpr Byte Pause = 1; // the beam is off while the pause is on
inline constexpr Byte OnScreenText = 6;
} // namespace SwitchFunction
namespace SwitchState
{
inline constexpr Byte Off = 0;
inline constexpr Byte On = 1;
} // namespace SwitchState

// Colour value ids of Cmd::StepValue and Cmd::ReadValue (Dat1).
namespace ValueId
{
inline constexpr Byte RedGain = 0x39;
inline constexpr Byte BlueGain = 0x3A;
inline constexpr Byte RedCutOff = 0x3B;
inline constexpr Byte BlueCutOff = 0x3C;
inline constexpr Byte GreenGain = 0x3D;
inline constexpr Byte GreenCutOff = 0x3E;
} // namespace ValueId

// Step bytes of Cmd::StepValue (Dat3).
namespace Step
{
inline constexpr Byte Up = 0x01;
inline constexpr Byte Down = 0xFF;
} // namespace Step

// The projectors' addresses: every frame goes to one of LowestAddress to HighestAddress.
inline constexpr int LowestAddress = 1;
inline constexpr int HighestAddress = 16;

constexpr bool IsAddress(int n)
{
    return n >= LowestAddress && n <= HighestAddress;
}

inline constexpr Byte FrameStart = 0x02;
inline constexpr int CommandFrameSize = 9;
inline constexpr int BlockSize = 240;
inline constexpr int BlockWriteFrameSize = 250;
// What the projectors send back: one byte for each frame, ACK or NAK, and answer records of
// RecordSize bytes, the last their checksum.
inline constexpr Byte Ack = 0x06;
inline constexpr Byte Nak = 0x15;
inline constexpr int RecordSize = 7;

QByteArray BuildCommand(Byte addr, Byte cmd, Byte dat1, Byte dat2, Byte dat3, Byte dat4);
// Called with Cmd::WriteBlock only. The frame always carries exactly BlockSize data bytes: a
// shorter block is filled up with 0x00 and bytes beyond BlockSize are not sent, so the frame is
// 250 bytes and the search for K ends whatever block it is given.
QByteArray BuildBlockWrite(Byte addr, Byte cmd, Byte dat1, Byte dat2, Byte dat3, Byte dat4,
                           const QByteArray& block);
QByteArray BuildSwitch(Byte addr, Byte function, Byte state);
QByteArray BuildStep(Byte addr, Byte valueId, Byte step);
QByteArray BuildReadValue(Byte addr, Byte valueId);

// The command of a frame as Build... made it; nothing for bytes that are no frame's beginning.
std::optional<Byte> FrameCommand(const QByteArray& frame);
// Whether the projector answers a command with more than its acknowledgement: a record or a
// block after it (the source record, a block, a colour value).
bool AnswersAfterAcknowledgement(Byte cmd);

// Only the low 7 bits of v count: round((v & 0x7F) / 1.27), 0 to 100.
int ValueToPercent(Byte v);

// The checksum of frames and answers: the plain sum of the bytes, modulo 256.
Byte Checksum(const QByteArray& bytes);

} // namespace UBarco
