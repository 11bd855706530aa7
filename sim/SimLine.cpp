#include "SimLine.h"

#include "UTools.h"

namespace Sim
{
namespace
{

QString Hex(std::uint8_t b)
{
    return UTools::ByteToHex(b);
}

QString AnswerText(const QByteArray& answer)
{
    return answer.isEmpty() ? QStringLiteral("nothing") : UTools::BytesToHexLine(answer);
}

} // namespace

ProjectorLine::ProjectorLine(int first, int last, const FaultSettings& faults, QObject* parent)
    : QObject(parent), Faults(faults), Dice(faults.Seed)
{
    for (int address = first; address <= last; ++address)
        Projectors.emplace(address, Projector(address));
}

Projector* ProjectorLine::Find(int address)
{
    const auto it = Projectors.find(address);
    return it == Projectors.end() ? nullptr : &it->second;
}

QByteArray ProjectorLine::Receive(const QByteArray& bytes)
{
    QByteArray answer;
    // Each frame is handled before the next byte is pushed: a block-write head must have set the
    // parser to the data piece before that piece's first byte, which may be in the same bytes.
    for (const char b : bytes) {
        if (const auto frame = Parser.Push(std::uint8_t(b)))
            answer += Handle(*frame);
    }
    // One roll for the whole answer of this call, not one for each frame; an empty answer rolls
    // nothing.
    if (!answer.isEmpty() && Dice.Roll(Faults.NoiseRate)) {
        QByteArray noise(Dice.Between(1, FaultSettings::kMaxNoiseBytes), '\0');
        for (char& b : noise)
            b = char(Dice.Between(0, 255));
        emit Trace(QStringLiteral("noise %1 after the answer (injected)").arg(AnswerText(noise)));
        answer += noise;
    }
    return answer;
}

QByteArray ProjectorLine::Handle(const ReceivedFrame& frame)
{
    switch (frame.Type) {
    case ReceivedFrame::Kind::Command:
        return HandleCommand(frame);
    case ReceivedFrame::Kind::DataPiece:
        return HandleDataPiece(frame);
    case ReceivedFrame::Kind::AbandonedPiece:
        emit Trace(QStringLiteral("projector %1: block data cut short by a start byte after %2 "
                                  "bytes, dropped")
                       .arg(DataPieceAddress)
                       .arg(frame.Plain.size()));
        DataPieceAddress = 0;
        return {};
    }
    return {};
}

QByteArray ProjectorLine::HandleCommand(const ReceivedFrame& frame)
{
    // The cast keeps addresses above 127 positive where char is signed.
    const int address = std::uint8_t(frame.Plain[0]);
    const QString what =
        QStringLiteral("address %1, command %2 (%3)")
            .arg(address)
            .arg(Hex(std::uint8_t(frame.Plain[1])), UTools::BytesToHexLine(frame.Plain.mid(2)));
    Projector* projector = Find(address);
    // Decided before the checksum test, so such a frame rolls no dice. A block-write head that
    // ends here leaves the parser hunting, and the data bytes after it are ignored.
    if (!projector || Faults.Silent.contains(address)) {
        emit Trace(what + (projector ? QStringLiteral(": silent") : QStringLiteral(": nobody")));
        return {};
    }
    QByteArray answer;
    if (Refused(what, frame)) {
        answer = Acknowledgement(kNak);
    } else {
        // The acknowledgement first: the dice are rolled in the order the bytes go out.
        answer = Acknowledgement(kAck);
        answer += CarryOut(*projector, frame);
    }
    emit Trace(what + QStringLiteral(": answer ") + AnswerText(answer));
    return answer;
}

QByteArray ProjectorLine::HandleDataPiece(const ReceivedFrame& frame)
{
    Projector* projector = Find(DataPieceAddress);
    DataPieceAddress = 0;
    const QString what = QStringLiteral("projector %1, block data").arg(projector->Address());
    QByteArray answer;
    if (Faults.NakBlockData && frame.ChecksumHolds()) {
        emit Trace(what + QStringLiteral(": refused (block data refused)"));
        answer = Acknowledgement(kNak);
    } else if (Refused(what, frame)) {
        answer = Acknowledgement(kNak);
    } else {
        const int source = projector->CurrentSource();
        projector->SetBlock(source, frame.Plain);
        emit Trace(what + QStringLiteral(": stored for source %1").arg(source));
        emit BlockStored(projector->Address(), source);
        answer = Acknowledgement(kAck);
    }
    emit Trace(what + QStringLiteral(": answer ") + AnswerText(answer));
    return answer;
}

bool ProjectorLine::Refused(const QString& what, const ReceivedFrame& frame)
{
    if (!frame.ChecksumHolds()) {
        emit Trace(what + QStringLiteral(": checksum %1, expected %2")
                              .arg(Hex(frame.Checksum), Hex(ByteSum(frame.Plain))));
        return true;
    }
    // Reached only with a good checksum, so a bad frame uses up no roll.
    if (Dice.Roll(Faults.NakRate)) {
        emit Trace(what + QStringLiteral(": refused (injected NAK)"));
        return true;
    }
    return false;
}

QByteArray ProjectorLine::CarryOut(Projector& projector, const ReceivedFrame& frame)
{
    const auto cmd = std::uint8_t(frame.Plain[1]);
    const auto dat1 = std::uint8_t(frame.Plain[2]);
    const auto dat3 = std::uint8_t(frame.Plain[4]);
    const auto dat4 = std::uint8_t(frame.Plain[5]);
    // Digits return before EndDigitEntry. Every other command, unknown ones included, calls it
    // before the source is read, so it works on the source left after the entry has ended.
    if (cmd >= Cmd::kDigit0 && cmd <= Cmd::kDigit9) {
        projector.PressDigit(cmd - Cmd::kDigit0);
        return {};
    }
    projector.EndDigitEntry();
    const int source = projector.CurrentSource();
    switch (cmd) {
    case Cmd::kReadSourceRecord:
        return SourceRecordAnswer(projector, cmd);
    case Cmd::kReadBlock: {
        const QByteArray& block = projector.Block(source);
        // The record carries its own checksum; the one at the end covers the block bytes alone.
        return SourceRecordAnswer(projector, cmd) + block + char(ByteSum(block));
    }
    case Cmd::kWriteBlock:
        // The piece is sent with the head's K, so the offset goes along. Both are set even if the
        // ACK was lost: a head sent again then starts with 0x02, abandons the waiting piece and is
        // handled afresh.
        Parser.ExpectDataPiece(frame.Offset);
        DataPieceAddress = projector.Address();
        return {};
    case Cmd::kStepValue:
        // The step byte is signed: 0x01 is +1 and 0xFF is -1.
        if (IsValueId(dat1))
            projector.StepColourValue(dat1, std::int8_t(dat3));
        return {};
    case Cmd::kReadValue: {
        const auto value = std::uint8_t(IsValueId(dat1) ? projector.ColourValue(dat1) : 0);
        return AnswerRecord(projector.Address(), cmd, {dat1, 0, value, 0});
    }
    case Cmd::kSwitch:
        projector.Switch(dat1, dat4 != 0);
        return {};
    default:
        return {};
    }
}

QByteArray ProjectorLine::Acknowledgement(std::uint8_t ackOrNak)
{
    if (Dice.Roll(Faults.LoseAckRate)) {
        emit Trace(QStringLiteral("%1 lost (injected)").arg(ackOrNak == kAck ? "ACK" : "NAK"));
        return {};
    }
    return QByteArray(1, char(ackOrNak));
}

QByteArray ProjectorLine::SourceRecordAnswer(const Projector& projector, std::uint8_t cmd)
{
    const SourceRecord record = projector.Record(projector.CurrentSource());
    return AnswerRecord(projector.Address(), cmd,
                        {record.Dat1, record.Dat2, record.Dat3, record.Dat4});
}

QByteArray ProjectorLine::AnswerRecord(int address, std::uint8_t cmd,
                                       const std::array<std::uint8_t, 4>& dat)
{
    QByteArray record;
    record.append(char(address));
    record.append(char(cmd));
    for (const std::uint8_t b : dat)
        record.append(char(b));
    record.append(char(ByteSum(record)));
    if (Dice.Roll(Faults.CorruptRate)) {
        // Inverting all bits cannot give back the same value, so the checksum is sure to be wrong:
        // 0x5A becomes 0xA5.
        record[kRecordSize - 1] = char(~std::uint8_t(record[kRecordSize - 1]));
        emit Trace(QStringLiteral("record checksum corrupted (injected)"));
    }
    return record;
}

} // namespace Sim
