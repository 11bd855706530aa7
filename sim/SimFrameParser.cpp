/*
 * Sorts incoming bytes into frames with a three-state machine. Push collects bytes until the
 * length for the current state is reached, then Complete takes the offset off and goes back to
 * hunting. ExpectDataPiece must be called after the head frame is returned and before the next
 * byte is pushed, or the piece is ignored as stray bytes.
 */
#include "SimFrameParser.h"

namespace Sim
{
bool ReceivedFrame::ChecksumHolds() const
{
    return ByteSum(Plain) == Checksum;
}

std::optional<ReceivedFrame> FrameParser::Push(std::uint8_t byte)
{
    if (byte == kStartByte)
        return Start();
    if (Current == State::Hunting)
        return std::nullopt;
    Collected.append(char(byte));
    if (Current == State::Frame && Collected.size() == kCommandFrameSize) {
        // 0x02, K, then Addr, Cmd, Dat1..Dat4 and the checksum, each plus K.
        Offset = std::uint8_t(Collected[1]);
        // Of the 9 bytes, 2 to 7 are the plain data; byte 8 is the checksum, which Complete reads
        // from the back.
        return Complete(ReceivedFrame::Kind::Command, 2, 6);
    }
    if (Current == State::DataPiece && Collected.size() == kDataPieceSize)
        return Complete(ReceivedFrame::Kind::DataPiece, 0, kBlockSize);
    return std::nullopt;
}

void FrameParser::ExpectDataPiece(std::uint8_t offset)
{
    Current = State::DataPiece;
    Offset = offset;
    Collected.clear();
}

std::optional<ReceivedFrame> FrameParser::Start()
{
    std::optional<ReceivedFrame> abandoned;
    // Taken before Collected is overwritten below. A command frame cut short is dropped without a
    // report.
    if (Current == State::DataPiece)
        abandoned = ReceivedFrame{ReceivedFrame::Kind::AbandonedPiece, Offset,
                                  Plain(0, Collected.size()), 0};
    Current = State::Frame;
    Collected = QByteArray(1, char(kStartByte));
    return abandoned;
}

ReceivedFrame FrameParser::Complete(ReceivedFrame::Kind kind, qsizetype plainFrom,
                                    qsizetype plainCount)
{
    // Wraps modulo 256: with offset 5 a received 0x03 becomes 0xFE.
    const auto checksum = std::uint8_t(std::uint8_t(Collected.back()) - Offset);
    ReceivedFrame frame{kind, Offset, Plain(plainFrom, plainCount), checksum};
    Current = State::Hunting;
    Collected.clear();
    return frame;
}

QByteArray FrameParser::Plain(qsizetype from, qsizetype count) const
{
    QByteArray plain = Collected.mid(from, count);
    for (char& b : plain)
        b = char(std::uint8_t(b) - Offset);
    return plain;
}

} // namespace Sim
