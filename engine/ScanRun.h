#pragma once

// One scan of the line: which addresses answer, and with which source. A run is made for one
// scan on a line, holds that scan's state and report, and is dropped when the scan has ended; the
// next scan is a run of its own. Whoever runs it calls Tick once per send tick period, from a
// timer of its own; the run reports with signals and writes its lines to the line's traffic log.
// One run at a time scans a line: while it runs, it holds the line's receive filter.

#include "LineScan.h"
#include "ScanReport.h"

#include <QByteArray>
#include <QObject>

class TLine;

class TScanRun : public QObject
{
    Q_OBJECT
public:
    // Waits of the scan, in scan ticks.
    static constexpr int AckWaitTicks = 10;    // for the acknowledgement of "read source"
    static constexpr int RecordWaitTicks = 10; // for the source record after it
    static constexpr int QuietTicks = 4;       // of silence before the next address is asked
    // At most, however often bytes keep coming: a noisy line does not hold the scan up for ever.
    static constexpr int QuietLimitTicks = 20;

    // The line must outlive the run; origin: the program that asked for the scan, which its
    // questions carry (TLine::QueueFrame).
    explicit TScanRun(TLine& line, QString origin = QString(), QObject* parent = nullptr);
    // A run dropped while it runs lets go of the line; it reports nothing more.
    ~TScanRun() override;

    // Starts the scan of addresses 1..16 with its first tick; a run scans once. The scan may end
    // before Start returns (no port to send the first question through).
    void Start();
    // Ends the scan once the address in hand is done with, so that no late answer is left behind.
    void Cancel();
    // The scan tick, once per send tick period; nothing once the scan has ended.
    void Tick();
    // The operator set or cleared ErrorFlag by hand meanwhile: the scan leaves it as it stands.
    void KeepErrorFlag();

    bool Running() const { return Scan.Running(); }
    const TLineScan& State() const { return Scan; }
    // What the scan has found so far; its result once it has ended.
    const TScanReport& Report() const { return Found; }

signals:
    // The scan moved on: it started, an address was asked or done with, or a cancel was asked.
    void Changed();
    // The scan has ended, as report.end tells, and does nothing more. The run is still on the
    // stack that emits this: drop it later (deleteLater), not from the slot itself.
    void Ended(const TScanReport& report);

private:
    void AskAddress();
    // True once the question of the address in hand is on the line; ends the scan when it was
    // dropped unsent.
    bool QuestionSent();
    void AskAddressAgain();
    // Ends the wait for the question's acknowledgement, when it is still awaited.
    void GiveUpQuestion();
    // Bytes that were no answer came while the address in hand was waited for.
    void EndAddressInNoise();
    void EndAddress(TScanReply reply);
    void EnterQuiet();
    void NextAddress();
    void End(TScanReport::End end);
    // A source record came from addr.
    void NoteSourceRecord(int addr, int source);
    // The line's receive filter: true when the scan drops the chunk, a late answer or bytes nobody
    // asked for. An answer to a frame of the operator is never dropped.
    bool DropsChunk(const QByteArray& chunk);
    // A data event of the line found n stray bytes.
    void NoteStrayBytes(int n);
    void NoteFrameAnswered(int frame, bool acknowledged);
    void NoteErrorFlagSet();
    // Notes a frame of the operator gone out on the line since the last look; its answer may
    // still come (see TLineScan::operatorAnswer).
    void WatchOperatorFrames();
    // Drops the bytes the line holds, as bytes nobody asked for.
    void DropHeldBytes();

    TLine& Line;
    const QString Origin;
    TLineScan Scan;
    TScanReport Found;
};
