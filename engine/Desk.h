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
#include "DeskCommand.h"
#include "DeskCommandTable.h"
#include "DeskScan.h"
#include "DeskSettings.h"
#include "ScanRun.h"

#include <memory>
#include <optional>
#include <QList>
#include <QObject>
#include <QTimer>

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
    // The program the desk's requests come from, when it serves another program on the line of
    // its owner: every frame queued through the desk from now on carries it (TLine::QueueFrame),
    // those of runs started later too. Empty (the default) for the program's own requests.
    void SetOrigin(const QString& origin) { FrameOrigin = origin; }
    const QString& Origin() const { return FrameOrigin; }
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
    // The run of the request's command (key, beam, text, source, step, values, read-block,
    // write-block) over the projector it names or the range's addresses, with the line's time-out
    // for each answer; it starts when asked (TDeskCommandRun::Start).
    std::unique_ptr<TDeskCommandRun> CommandRun(const TDeskRequest& request) const;

    // ---- The scan (DeskScan.cpp) --------------------------------------------------------------
    // Why a scan cannot start now, in words for a box: a block program runs. Empty when it can.
    QString ScanRefusal() const;
    // Why a block program cannot start now, in words for a box: the line is scanned. Empty when
    // it can.
    QString BlockProgramRefusalWhileScanning() const;
    // Starts a scan of addresses 1..16, ticked by ScanTimer; false when one runs or ScanRefusal
    // refuses it. The scan may have ended before this returns (no port for the first question).
    bool StartScan();
    // Ends the scan in hand once the address in hand is done with; why: what asked for it, which
    // its closing words tell (empty when the operator cancelled it).
    void CancelScan(const QString& why = QString());
    // The scan's tick, once per send tick period: what ScanTimer calls.
    void TickScan();
    // The operator set or cleared ErrorFlag by hand: the scan in hand leaves it as it stands.
    void KeepScanErrorFlag();
    // The scan's timer, of the send tick period; a face may stretch it to tick the scan by hand
    // (TickScan).
    QTimer* ScanTimer() { return &ScanTicks; }
    // The scan in hand; null while none runs.
    const TScanRun* ScanRun() const { return Scan.get(); }
    // What the scan in hand has found so far, else what the last one found.
    const TScanReport& ScanReport() const { return Scan ? Scan->Report() : LastScanEnd.Report; }
    // How the last scan that ended ended; its report's end is None before the first.
    const TScanEnd& LastScan() const { return LastScanEnd; }

signals:
    // The scan moved on, or ended: what ScanRun and ScanReport show has changed.
    void ScanChanged();
    // Where the scan in hand stands, each time it moves on and still runs.
    void ScanProgress(const TLineScan& state);
    // The scan is done with address addr: it answered as result tells. Told once per address, in
    // order.
    void ScanAddressDone(int addr, const TScanResult& result);
    // The scan has ended, as end tells; the addresses after end.Report.Done() were not asked.
    void ScanFinished(const TScanEnd& end);

private:
    TLine& DeskLine;
    const int SendInterval;
    QString FrameOrigin;
    int First = TDeskSettings::DefaultFirstProjector;
    int Last = TDeskSettings::DefaultLastProjector;

    // The scan (DeskScan.cpp).
    // Tells the addresses the scan in hand is done with that were not told yet, and where it
    // stands.
    void TellScan();
    void EndScan(const TScanReport& report);
    std::unique_ptr<TScanRun> Scan;
    QTimer ScanTicks;
    QString ScanStopReason;
    int ScanAddressesTold = 0;
    TScanEnd LastScanEnd;
public:
    // ---- The block programs (DeskBlockProgram.cpp) --------------------------------------------
    // Read all, write all, compare all, the fast setup and the compare with a set: one at a time,
    // over the range, ticked by the desk once a second.
    TDeskBlockPrograms& BlockPrograms() { return Programs; }

private:
    TDeskBlockPrograms Programs{*this};
};
