#include "BeamStates.h"

#include "DeskCommandTable.h"
#include "Line.h"
#include "UBarco.h"

TBeamStates::TBeamStates(TLine& line, QObject* parent) : QObject(parent), Line(line)
{
    for (int projector = UBarco::LowestAddress; projector <= UBarco::HighestAddress; ++projector) {
        for (const bool on : {true, false}) {
            const QList<QByteArray> frames =
                DeskCommandTable::Frames(on ? u"beam on" : u"beam off", projector);
            for (const QByteArray& frame : frames)
                SwitchFrames.insert(frame, {projector, on});
        }
    }
    connect(&line, &TLine::FrameQueued, this, &TBeamStates::Queued);
    connect(&line, &TLine::FrameAnswered, this, &TBeamStates::Answered);
}

std::optional<bool> TBeamStates::BeamOn(int projector) const
{
    return UBarco::IsAddress(projector) ? States[projector] : std::nullopt;
}

void TBeamStates::Queued()
{
    if (Line.SendQueue().isEmpty())
        return;
    // Switches neither queued nor on the line any more (cleared, dropped, not sent) go.
    const int oldestQueued = Line.SendQueue().first().number;
    const int onLine = Line.LastSentFrame();
    Pending.removeIf([oldestQueued, onLine](const auto& pending) {
        return pending.key() < oldestQueued && pending.key() != onLine;
    });
    const TLine::TQueuedFrame& frame = Line.SendQueue().last();
    if (const auto beam = SwitchFrames.constFind(frame.bytes); beam != SwitchFrames.cend())
        Pending.insert(frame.number, *beam);
}

void TBeamStates::Answered(int frame, bool acknowledged)
{
    if (const auto beam = Pending.constFind(frame); beam != Pending.cend() && acknowledged)
        States[beam->projector] = beam->on;
    // Frames before this one have been answered, timed out or dropped: none of them can still
    // switch a beam.
    Pending.removeIf([frame](const auto& pending) { return pending.key() <= frame; });
}
