#pragma once

// Cuts the bytes that arrive on the line into frames. A frame is the start byte 0x02, the frame
// offset K, and the address, command, four data bytes and checksum, each sent plus K. The
// parser removes K; it does not judge checksums or addresses.
//
// 0x02 stands in a frame only as its start byte, so every 0x02 starts a new frame, whatever was
// being collected; bytes outside a frame are ignored. After an accepted block-write head the
// next 241 bytes (240 data bytes and their checksum, each plus the head's K) are that head's data
// piece; they hold no 0x02 either, so a 0x02 among them abandons the piece and starts a frame.

#include "SimProtocol.h"

#include <cstdint>
#include <optional>
#include <QByteArray>

namespace Sim
{

struct ReceivedFrame {
    enum class Kind {
        Command,        // Plain: Addr, Cmd, Dat1..Dat4
        DataPiece,      // Plain: the 240 block bytes
        AbandonedPiece, // a 0x02 cut a data piece short; Plain: what had arrived of it
    };
    Kind Type = Kind::Command;
    std::uint8_t Offset = 0;
    QByteArray Plain;
    // The received checksum byte minus the offset (Command and DataPiece).
    std::uint8_t Checksum = 0;

    // The checksum is the sum of the plain bytes, mod 256.
    bool ChecksumHolds() const;
};

class FrameParser
{
public:
    static constexpr int kCommandFrameSize = 9;
    static constexpr int kDataPieceSize = kBlockSize + 1;

    // Takes one byte; returns a frame when this byte completed or abandoned one.
    std::optional<ReceivedFrame> Push(std::uint8_t byte);

    // The next kDataPieceSize bytes are the data piece of a block-write head with this offset.
    void ExpectDataPiece(std::uint8_t offset);

private:
    enum class State { Hunting, Frame, DataPiece };

    std::optional<ReceivedFrame> Start();
    ReceivedFrame Complete(ReceivedFrame::Kind kind, qsizetype plainFrom, qsizetype plainCount);
    QByteArray Plain(qsizetype from, qsizetype count) const;

    State Current = State::Hunting;
    // Command frames: everything from the start byte on. Data pieces: the piece's bytes.
    QByteArray Collected;
    std::uint8_t Offset = 0;
};

} // namespace Sim
