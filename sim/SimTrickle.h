#pragma once

// Bytes on the line that no projector sent, as from interference or a device that babbles: every
// IntervalMs a burst of random bytes (any value, ACK and NAK included) drawn from the seeded dice,
// whatever the projectors do. What does not fit into the line at once is lost, as noise is.

#include "SimFaults.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace Sim
{

class PseudoTerminal;

class Trickle : public QObject
{
    Q_OBJECT
public:
    // pty must outlive the trickle, which starts at once.
    Trickle(PseudoTerminal& pty, const TrickleSettings& settings, quint32 seed,
            QObject* parent = nullptr);

signals:
    // "trickle <hex>", for a traffic log.
    void Traffic(const QString& text);

private:
    void Burst();

    PseudoTerminal& Pty;
    const int Bytes;
    FaultDice Dice;
    QTimer Pace;
};

} // namespace Sim
