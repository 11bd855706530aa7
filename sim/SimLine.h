#pragma once

// The simulated installation as the line sees it: the projectors at their addresses, and what
// they answer to the bytes that arrive. Bytes go in, answer bytes come out; there is no clock
// here, and the faults are decided by seeded dice, so the same bytes and the same seed give the
// same answers.
//
// A good frame to an address that is present is acknowledged with ACK and carried out; a frame
// with a wrong checksum gets NAK; a frame to an absent (or silent) address gets nothing. The
// answer record of a reading command (0x4A, 0x72, 0x7A) follows its ACK at once. A block write
// is a head frame (ACK) and then its data piece: ACK and stored when the data checksum holds,
// NAK otherwise.

#include "SimFaults.h"
#include "SimFrameParser.h"
#include "SimProjector.h"

#include <array>
#include <map>
#include <QByteArray>
#include <QObject>
#include <QString>

namespace Sim
{

class ProjectorLine : public QObject
{
    Q_OBJECT
public:
    // Projectors at the addresses first..last, in their power-up state.
    ProjectorLine(int first, int last, const FaultSettings& faults, QObject* parent = nullptr);

    // The projector at this address, or null when none is there.
    Projector* Find(int address);

    // Takes bytes from the line, in any pieces, and returns the projectors' answer to them.
    QByteArray Receive(const QByteArray& bytes);

signals:
    // A block arrived over the line and was stored in the projector's current source.
    void BlockStored(int address, int source);
    // One line about a frame and its answer, for a traffic log.
    void Trace(const QString& text);

private:
    QByteArray Handle(const ReceivedFrame& frame);
    QByteArray HandleCommand(const ReceivedFrame& frame);
    QByteArray HandleDataPiece(const ReceivedFrame& frame);
    // A wrong checksum, or the dice for an injected NAK: the frame gets NAK and is not carried out.
    bool Refused(const QString& what, const ReceivedFrame& frame);
    QByteArray CarryOut(Projector& projector, const ReceivedFrame& frame);
    QByteArray Acknowledgement(std::uint8_t ackOrNak);
    // The record of the current source, answering cmd.
    QByteArray SourceRecordAnswer(const Projector& projector, std::uint8_t cmd);
    // Addr, Cmd, Dat1..Dat4 and their sum.
    QByteArray AnswerRecord(int address, std::uint8_t cmd, const std::array<std::uint8_t, 4>& dat);

    std::map<int, Projector> Projectors;
    FaultSettings Faults;
    FaultDice Dice;
    FrameParser Parser;
    // The projector whose block-write head was accepted and whose data piece is due.
    int DataPieceAddress = 0;
};

} // namespace Sim
