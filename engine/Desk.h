#pragma once

// The desk: what an operator can ask of the installation on one line, and what the answer means.
// Every face (the window, quorvanectl) asks the desk and shows what it reports; none of them
// knows the frames, the refusals or the closing words of a request.
//
// The desk holds the projector range and the line's pace. Each family of requests has its part,
// in a file of its own beside this one:
//   - the range and its rule (Desk.cpp);
//   - the commands by name, for one projector or the range;
//   - the block programs, with their refusals, progress, outcome and exit status;
//   - the scan, with its closing words.
// Requests go in as calls; results and progress come out as signals, each a value that every face
// can show: text for people, JSON for scripts.

#include "DeskBlockProgram.h"
#include "DeskSettings.h"

#include <optional>
#include <QList>
#include <QObject>

class TLine;

class TDesk : public QObject
{
    Q_OBJECT
public:
    // The line must outlive the desk; its send tick runs every sendIntervalMs.
    TDesk(TLine& line, int sendIntervalMs, QObject* parent = nullptr);

    TLine& Line() const { return DeskLine; }
    int SendIntervalMs() const { return SendInterval; }
    // How long an acknowledgement or a started answer may take on the line: its time-out.
    int AnswerWaitMs() const;

    // ---- The projector range (Desk.cpp) -------------------------------------------------------
    // The range as stored or chosen; it may reach beyond the addresses that exist.
    void SetRange(int firstProjector, int lastProjector);
    int FirstProjector() const { return First; }
    int LastProjector() const { return Last; }
    // The addresses of the range that exist: what every request for the range goes to.
    TAddressRange Addresses() const { return ExistingAddresses(First, Last); }
    // The projectors that a request goes to: the one named, or the addresses of the range.
    QList<int> Projectors(const std::optional<int>& projector) const;

private:
    TLine& DeskLine;
    const int SendInterval;
    int First = TDeskSettings::DefaultFirstProjector;
    int Last = TDeskSettings::DefaultLastProjector;

public:
    // ---- The block programs (DeskBlockProgram.cpp) --------------------------------------------
    // Read all, write all, compare all, the fast setup and the compare with a set: one at a time,
    // over the range, ticked by the desk once a second.
    TDeskBlockPrograms& BlockPrograms() { return Programs; }

private:
    TDeskBlockPrograms Programs{*this};
};
