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

#include "DeskCommand.h"
#include "DeskCommandTable.h"
#include "DeskSettings.h"

#include <memory>
#include <optional>
#include <QList>
#include <QObject>

class TDeskCommandRun;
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

    // ---- Commands (DeskCommands.cpp) ----------------------------------------------------------
    // Queues the frames of the command named (DeskCommandTable.h) for the projector at once, as
    // the window's buttons do; nothing for a projector outside the addresses.
    void Queue(QStringView command, int projector, const TDeskCommandData& data = {}) const;
    // The run of the request's command (key, beam, text, source, read-block, write-block) over
    // the projector it names or the range's addresses, with the line's time-out for each answer;
    // it starts when asked (TDeskCommandRun::Start).
    std::unique_ptr<TDeskCommandRun> CommandRun(const TDeskRequest& request) const;

private:
    TLine& DeskLine;
    const int SendInterval;
    int First = TDeskSettings::DefaultFirstProjector;
    int Last = TDeskSettings::DefaultLastProjector;
};
