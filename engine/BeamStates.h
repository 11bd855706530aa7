#pragma once

// How the beam of each projector was last switched on a line, whoever asked (the window's
// buttons, a program served, a network face): the last "beam on" or "beam off" frame that the
// projector acknowledged. The line cannot read the beam back, so a projector whose beam no frame
// has switched since the line's owner started has no state.

#include <array>
#include <optional>
#include <QByteArray>
#include <QHash>
#include <QObject>

class TLine;

class TBeamStates : public QObject
{
    Q_OBJECT
public:
    explicit TBeamStates(TLine& line, QObject* parent = nullptr);

    // On or off as last switched; nothing while unknown or for an address outside 1..16.
    std::optional<bool> BeamOn(int projector) const;

private:
    struct TSwitch {
        int projector = 0;
        bool on = false;
    };
    void Queued();
    void Answered(int frame, bool acknowledged);

    const TLine& Line;
    // The frames of the switches, for every address.
    QHash<QByteArray, TSwitch> SwitchFrames;
    // The switches queued or on the line, by their frame numbers: older ones leave as newer
    // frames are answered, so that the table never outgrows the send queue.
    QHash<int, TSwitch> Pending;
    std::array<std::optional<bool>, 17> States;
};
