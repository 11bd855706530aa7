#pragma once

// Serves a ProjectorLine on a pseudo-terminal: what the program writes goes to the projectors,
// and their answers go back after the answer delay, whole or in small pieces with pauses. Answers
// leave in the order in which they were given.

#include "SimFaults.h"

#include <deque>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;

namespace Sim
{

class ProjectorLine;
class PseudoTerminal;

struct AnswerTiming {
    // Pause before the first byte of each answer.
    int DelayMs = 0;
    // Answers go out in pieces of 1 to kMaxPieceSize bytes, PiecePauseMs apart.
    bool Pieces = false;
    int PiecePauseMs = 30;
    static constexpr int kMaxPieceSize = 16;
};

class LineServer : public QObject
{
    Q_OBJECT
public:
    // The piece sizes are drawn with seed. pty and line must outlive the server.
    LineServer(PseudoTerminal& pty, ProjectorLine& line, const AnswerTiming& timing, quint32 seed,
               QObject* parent = nullptr);

signals:
    // "received <hex>" and "sent <hex>", for a traffic log.
    void Traffic(const QString& text);

private:
    struct Piece {
        QByteArray Bytes;
        int PauseBeforeMs = 0;
    };

    void ReadIncoming();
    void Schedule(const QByteArray& answer);
    void StartNextPiece();
    void WriteUnwritten();

    PseudoTerminal& Pty;
    ProjectorLine& Line;
    AnswerTiming Timing;
    FaultDice Dice;
    QSocketNotifier* ReadNotifier;
    QSocketNotifier* WriteNotifier;
    QTimer Pace;
    std::deque<Piece> Waiting;
    // The piece being written, as far as it did not fit into the line yet.
    QByteArray Unwritten;
};

} // namespace Sim
