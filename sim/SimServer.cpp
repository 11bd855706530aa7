/*
 * Bytes read from the descriptor go to Line.Receive at once, and the answer is queued in Waiting
 * as one or more pieces, each with the pause that precedes it. Pace times the front piece; when it
 * fires, the piece moves to Unwritten and is written, over several notifier activations if need
 * be. The pause of the next piece starts once Unwritten is empty, so pieces never overlap.
 */
#include "SimServer.h"

#include "SimLine.h"
#include "SimPty.h"
#include "UTools.h"

#include <QSocketNotifier>

namespace Sim
{

LineServer::LineServer(PseudoTerminal& pty, ProjectorLine& line, const AnswerTiming& timing,
                       quint32 seed, QObject* parent)
    : QObject(parent), Pty(pty), Line(line), Timing(timing), Dice(seed),
      ReadNotifier(new QSocketNotifier(pty.Descriptor(), QSocketNotifier::Read, this)),
      WriteNotifier(new QSocketNotifier(pty.Descriptor(), QSocketNotifier::Write, this))
{
    Pace.setSingleShot(true);
    // The write notifier fires as long as the descriptor can take data, so with nothing to write
    // it would keep the event loop busy.
    WriteNotifier->setEnabled(false);
    connect(ReadNotifier, &QSocketNotifier::activated, this, &LineServer::ReadIncoming);
    connect(WriteNotifier, &QSocketNotifier::activated, this, &LineServer::WriteUnwritten);
    connect(&Pace, &QTimer::timeout, this, [this] {
        Unwritten = Waiting.front().Bytes;
        Waiting.pop_front();
        WriteUnwritten();
    });
}

void LineServer::ReadIncoming()
{
    const QByteArray received = Pty.ReadAvailable();
    if (received.isEmpty())
        return;
    emit Traffic(QStringLiteral("received ") + UTools::BytesToHexLine(received));
    const QByteArray answer = Line.Receive(received);
    if (!answer.isEmpty())
        Schedule(answer);
}

void LineServer::Schedule(const QByteArray& answer)
{
    // Must be read before the new pieces are queued. While a pause runs or a piece is partly
    // written, the chain reaches them by itself; starting Pace now would restart the pause or let
    // the next piece overwrite Unwritten.
    const bool idle = Waiting.empty() && Unwritten.isEmpty() && !Pace.isActive();
    if (!Timing.Pieces) {
        Waiting.push_back({answer, Timing.DelayMs});
    } else {
        for (qsizetype at = 0; at < answer.size();) {
            // With draws of 10 and 16, a 20-byte answer becomes two pieces of 10, as mid() stops
            // at the end.
            const int size = Dice.Between(1, AnswerTiming::kMaxPieceSize);
            Waiting.push_back(
                {answer.mid(at, size), at == 0 ? Timing.DelayMs : Timing.PiecePauseMs});
            at += size;
        }
    }
    if (idle)
        StartNextPiece();
}

void LineServer::StartNextPiece()
{
    if (!Waiting.empty())
        Pace.start(Waiting.front().PauseBeforeMs);
}

void LineServer::WriteUnwritten()
{
    const qsizetype written = Pty.WriteSome(Unwritten);
    if (written > 0)
        emit Traffic(QStringLiteral("sent ") + UTools::BytesToHexLine(Unwritten.first(written)));
    Unwritten.remove(0, written);
    WriteNotifier->setEnabled(!Unwritten.isEmpty());
    if (Unwritten.isEmpty())
        StartNextPiece();
}

} // namespace Sim
