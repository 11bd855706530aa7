#include "Desk.h"

#include "Line.h"

TDesk::TDesk(TLine& line, int sendIntervalMs, QObject* parent)
    : QObject(parent), DeskLine(line), SendInterval(sendIntervalMs)
{
    ScanTicks.setInterval(SendInterval);
    connect(&ScanTicks, &QTimer::timeout, this, &TDesk::TickScan);
}

int TDesk::AnswerWaitMs() const
{
    return DeskLine.AnswerWaitMs();
}

void TDesk::SetRange(int firstProjector, int lastProjector)
{
    First = firstProjector;
    Last = lastProjector;
}

QList<int> TDesk::Projectors(const std::optional<int>& projector) const
{
    if (projector)
        return {*projector};
    const TAddressRange range = Addresses();
    QList<int> projectors;
    for (int n = range.First; n <= range.Last; ++n)
        projectors.append(n);
    return projectors;
}
