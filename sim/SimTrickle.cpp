/*
 * Writes a burst of seeded random bytes into the pseudo-terminal at each tick of a repeating
 * timer.
 */
#include "SimTrickle.h"

#include "SimPty.h"
#include "UTools.h"

namespace Sim
{

Trickle::Trickle(PseudoTerminal& pty, const TrickleSettings& settings, quint32 seed,
                 QObject* parent)
    : QObject(parent), Pty(pty), Bytes(settings.Bytes), Dice(seed)
{
    connect(&Pace, &QTimer::timeout, this, &Trickle::Burst);
    Pace.start(settings.IntervalMs);
}

void Trickle::Burst()
{
    QByteArray burst;
    for (int i = 0; i < Bytes; ++i)
        burst.append(char(Dice.Between(0, 255)));
    const qsizetype written = Pty.WriteSome(burst);
    // Only the part taken is logged: if 3 of 8 bytes fit, the log shows 3.
    if (written > 0)
        emit Traffic(QStringLiteral("trickle ") + UTools::BytesToHexLine(burst.first(written)));
}

} // namespace Sim
