#pragma once

// The block programs of the desk: read all, write all, compare all, the fast setup (a write run of
// a block set) and the compare with a set. What a request runs, the rules that refuse to start it,
// and the run itself: the desk ticks it once a second and reports its log lines, its progress, the
// result of each block, and at its end the outcome, the closing words and the exit status.
//
//   fast setup 3.1 finished: 12 blocks written to projectors 1..6
//   {"command":"read-all","file":"/srv/b/Projector1_Source3.txt","projector":1,"result":"read",
//    "source":3}

#include "BlockRun.h"
#include "DeskCommand.h"
#include "DeskReport.h"

#include <optional>
#include <QByteArray>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QTimer>

class TDesk;
class TRunJournal;

// What a block program request runs.
struct TBlockProgram {
    TDeskCommand Command = TDeskCommand::ReadAll;
    int Mode = TBlockRun::ReadRun;
    // The block set "3.1" or "2.32"; empty for a directory named outright.
    QString SetVersion;
    QString Directory;
    // The name of its closing line: "fast setup 3.1", "compare with set 2.32", "read all sources".
    QString Name;
    // The first line of its log: "Writing all Blocks from DIR".
    QString Heading;
    // No one is there to see an aborted compare put its projector back: the program ends at once.
    bool LeaveSourceOnAbort = false;
};

// The name of the program that runs a block set: "fast setup 3.1" (a write run), "compare with set
// 2.32" (a compare).
QString BlockSetProgramName(int mode, const QString& version);

// The program of request (FastSetup, Compare, ReadAll or WriteAll) over the block files of
// directory, the set's directory for a request that names a set.
TBlockProgram BlockProgramOf(const TDeskRequest& request, const QString& directory);

// Why a block program does not start, with the facts that each face tells in its own words.
struct TBlockProgramRefusal {
    enum class Kind {
        NoProjector,     // the range holds no projector address
        NoDirectory,     // no directory given: an empty field, or a set whose directory is empty
        NotADirectory,   // the directory is something else
        NoSuchDirectory, // the directory does not exist (a write run or a compare)
        CannotMake,      // a read run's directory does not exist and cannot be made
    };
    Kind What = Kind::NoProjector;
    TBlockProgram Program;
    // NoProjector: the range as stored or chosen.
    int FirstProjector = 0;
    int LastProjector = 0;
};

// The rules that refuse a start, each written once.
// A run over no projector would report success without having read or written anything.
std::optional<TBlockProgramRefusal> RefuseEmptyRange(const TBlockProgram& program,
                                                     int firstProjector, int lastProjector);
// Without a directory the block files would be looked for, and written, at the top of the file
// system.
std::optional<TBlockProgramRefusal> RefuseNoDirectory(const TBlockProgram& program);
// What became of the program's directory before the run: a read run makes it when it does not
// exist (every block would fail to be saved, one after the other, into one that is not there); a
// write run or a compare finds no block file in one that is not there.
struct TBlockDirectoryCheck {
    std::optional<TBlockProgramRefusal> Refusal;
    bool Made = false;
};
TBlockDirectoryCheck CheckBlockDirectory(const TBlockProgram& program);
// The log line of a read run's directory that was made.
QString MadeDirectoryLine(const QString& directory);

// The refusal as one line for scripts, without its line end: "no block set 2.32:
// BlockDirVersion2 is empty in FILE; nothing was read or written"; settingsFile: where the sets'
// directories are stored.
QString BlockProgramRefusalLine(const TBlockProgramRefusal& refusal, const QString& settingsFile);

// Where a block program stands after a tick.
struct TBlockProgramProgress {
    int Projector = 0;
    int Source = 0;
    int Step = 0;
    int Idle = 0;
    int Mode = 0;
    // For people: "fast setup 3.1: projector 2 (1..6), source 93, step 7 of 14"; empty once the
    // run has gone past the range.
    QString Words;
};

// The result of one block of a block program: "read", "written", "equal", "different", ... or
// "stopped" and "not-done" for a block that the run did not come to.
struct TBlockResult {
    TDeskCommand Command = TDeskCommand::ReadAll;
    int Projector = 0;
    int Source = 0;
    QString Result;
    QString File;
    // Why it was not read, written or equal; empty when it was.
    QString Reason;
};
// The result as one JSON object on one line: "command", "projector", "source", "result", "file"
// and "reason" when there is one.
QByteArray BlockResultJson(const TBlockResult& result);

// How a block program ended.
struct TBlockProgramEnd {
    TBlockRun::End Ending = TBlockRun::End::Running;
    int Mode = 0;
    bool Succeeded = false;
    QString Name;
    // "finished: 4 blocks read from projectors 1..2", "aborted at projector 1 source 3: ...".
    QString Outcome;
    // For the operator: the text of a box; empty after a stop or an interruption.
    QString Report;
    // The closing object: "result" is how it ended ("finished", "aborted", "halted", "stopped",
    // "interrupted"), with its "directory".
    TDeskClosing Closing;
    // Done when every block was read, written or equal; the port unavailable when the line failed
    // before a frame went out; else not all done.
    int ExitStatus = DeskExit::NotAllDone;
    // "fast setup 3.1 finished: 12 blocks written to projectors 1..6".
    QString ClosingLine() const { return Name + QChar(' ') + Outcome; }
};

// The block programs of a desk: one at a time, ticked by the desk's own timer.
class TDeskBlockPrograms : public QObject
{
    Q_OBJECT
public:
    // One tick a second.
    static constexpr int TickMs = 1000;

    explicit TDeskBlockPrograms(TDesk& desk);

    // The tick that drives the run; a face may give it another interval, or drive Tick itself.
    QTimer& Ticks() { return Timer; }
    // The run journal that each run keeps from now on (RunJournal.h).
    void KeepRunJournal(const QString& fileName);

    // Starts program over the desk's range; a run in progress gives way, and says so. False, and
    // nothing starts, while the desk scans the line (TDesk::BlockProgramRefusalWhileScanning).
    bool Start(const TBlockProgram& program);
    // One tick of the run in hand.
    void Tick();
    // The operator stops the run: a compare puts the projector in hand back on its source.
    void Stop();
    // Ends the run where it stands, because whoever drives it goes away (why says how): nothing is
    // put back, and the blocks it did not come to are told as stopped.
    void Interrupt(const QString& why);
    // The run in hand, or the last one until the next start; null before the first.
    TBlockRun* Run() const { return Current; }
    bool Running() const { return Current && Current->Running(); }

signals:
    // A run was made and starts now: the face may follow what only it shows.
    void Started(TBlockRun& run);
    // A line of the block program's log.
    void Logged(const QString& line);
    // A tick begins at position (projector * steps per projector + step): where a bar stands.
    void TickBegins(qint64 position);
    void Progress(const TBlockProgramProgress& progress);
    // The result of one block; at the end also of each that the run did not come to.
    void BlockResult(const TBlockResult& result);
    void Ended(const TBlockProgramEnd& end);
    // The run journal could not be written, for the reason given.
    void JournalWriteFailed(const QString& fileName, const QString& reason);

private:
    void Settle(int projector, int source, const QString& result, const QString& reason);
    void Finish(TBlockRun::End end);

    TDesk& Desk;
    QTimer Timer;
    TRunJournal* Journal = nullptr;
    TBlockRun* Current = nullptr;
    TBlockProgram Program;
    // The range of the run in hand as it started.
    int FirstProjector = 0;
    int LastProjector = 0;
    QString InterruptReason;
    // The projectors and sources whose blocks have their result.
    QSet<QPair<int, int>> Settled;
};
