#pragma once

// One run of a block program over a range of projectors: read all sources into a directory of
// block files, write all sources from one, or compare all sources with one.
//
// Once per tick (Tick, about once a second) the run takes one step of a fourteen-step cycle per
// projector: it queues a block command for the projector in hand, waits a fixed number of ticks,
// or waits until the line shows that the projector has answered. It aborts when the line's error
// flag is up or when one projector takes more than IdleLimit ticks. The run keeps its own
// position, the source records and blocks it received, its block writes awaiting their verdict
// and its comparisons; nothing of it outlives the object. It reports with signals: its log lines,
// its progress and its end, with the words of its outcome.
//
// A compare switches each projector to sources 3 and 93 to read their blocks, and then back to
// the source it was on before; a compare stopped or aborted meanwhile puts it back too. Nothing is
// ever written to a projector or to a file by a compare.

#include "BlockComparison.h"
#include "DeskCommandTable.h"

#include <array>
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class TLine;

class TBlockRun : public QObject
{
    Q_OBJECT
public:
    // SeqMode: read all (projectors to files), write all (files to projectors), compare all (the
    // projectors' blocks with the files).
    static constexpr int ReadRun = 1;
    static constexpr int WriteRun = 2;
    static constexpr int CompareRun = 3;
    // The two sources whose blocks a run reads or writes, in this order.
    static constexpr int FirstSource = 3;
    static constexpr int SecondSource = 93;
    static constexpr int StepsPerProjector = 14;
    // Ticks that one projector may take; the next one aborts the run.
    static constexpr int IdleLimit = 30;

    enum class End {
        Running,     // not ended (also before Start)
        Finished,    // went past the last projector; Succeeded tells how it went
        Aborted,     // the error flag was up at a tick
        Halted,      // a write run found no block file, or one that is not well-formed
        Stopped,     // Stop
        Interrupted, // Interrupt
    };
    Q_ENUM(End)

    // What became of one block of a read or write run.
    enum class BlockFate {
        Read,        // received and saved into its block file
        NotReceived, // no block came
        Written,     // both pieces acknowledged
        Refused,     // a piece refused with NAK
        NotAccepted, // a piece left without an answer
    };
    Q_ENUM(BlockFate)

    // A run of mode over the projectors first..last with the block files of directory, on line;
    // origin: the program that asked for the run, which its frames carry (TLine::QueueFrame).
    TBlockRun(TLine& line, int mode, int firstProjector, int lastProjector,
              const QString& directory, const QString& origin = QString(),
              QObject* parent = nullptr);

    // The name of a run of the mode, "read all sources", "write all sources" or "compare all
    // sources".
    static QString ModeName(int mode);
    // The name of a block's fate in results: "read", "no-block", "written", "refused",
    // "not-accepted".
    static QString FateName(BlockFate fate);

    // Clears the line's error flag and its trouble and takes the first projector in hand; the
    // first tick takes step 0.
    void Start();
    // One tick of the run; nothing once it has ended.
    void Tick();
    // The operator stops the run: a compare puts the projector in hand back on its source.
    void Stop();
    // Ends the run because whoever drives it goes away (why says how): it is logged, and nothing
    // is put back.
    void Interrupt(const QString& why);
    bool Running() const { return Ending == End::Running && Started; }
    // Where the run stands, in the words of its outcome: "at projector 2 source 93", "at projector
    // 2 after source 93" (both blocks done with, source 3 selected again), "after projector 2"
    // (the next projector not addressed yet), "before projector 1" (nothing addressed yet).
    QString Where() const;

    // How the run ended, when it has.
    End Ending = End::Running;
    // Finished with every block read, written, or equal to its file.
    bool Succeeded() const;
    // The words of the outcome for one line about the run, for example "finished: 4 blocks read
    // from projectors 1..2" or "aborted at projector 1 source 3: no answer within 30 ticks".
    QString Outcome;
    // The report for the operator at the end, a message box's text: empty after a stop or an
    // interruption.
    QString Report;

    // ---- State ----------------------------------------------------------------------------------
    const int SeqMode;
    // The block program's name, in the words of its closing line: the mode's name, or the name of
    // the program that runs it, "fast setup 3.1".
    QString Name;
    const QString Directory;
    // The program that asked for the run; its frames carry it.
    const QString Origin;
    int FirstProjector;
    // The end test reads it at every tick: lowering it during the run ends the run sooner.
    int LastProjector;
    int SeqProjector = 0;
    int SeqSource = 0;
    int SeqStep = 0; // 0..13
    int SeqIdle = 0; // ticks on the projector in hand
    // The source of the last source record, cleared before each source selection.
    int ReportedSource = 0;
    // Dat1..Dat4 of the last source record: the block read and write carry them.
    TSourceParameters SourceParameters{};
    // Source records received since the start.
    int SourceRecords = 0;
    // A good block answer came since the last "read block", and the block it carried.
    bool BlockReceived = false;
    QByteArray ReceivedBlock;
    // Blocks that did not arrive (read run) or were not accepted (write run), and of these the
    // blocks refused with NAK.
    int SeqFailedBlocks = 0;
    int SeqRefusedBlocks = 0;
    // The outcome per projector and source of a compare, in the order compared.
    QList<TBlockComparison> CompareResults;
    // The projector's source before a compare switched it, from the source record asked for at
    // step 0, when SourceRecords stood at SeqRecordsBefore.
    int SeqSourceBefore = 0;
    int SeqRecordsBefore = 0;
    // Set when the program ends with an aborted compare: frames queued to put its projector back
    // on its source would never go out.
    bool LeaveSourceOnAbort = false;
    // How long step 7 waits for a block answer that has not begun after its acknowledgement: the
    // line's time-out.
    int BlockAnswerWaitMs;

signals:
    // A line of the block program's log.
    void Logged(const QString& line);
    // A tick begins here, before its step: where the progress bar stands.
    void TickBegins(int projector, int source, int step);
    // A tick has ended; the position after its step, for the status line.
    void Progress(int projector, int source, int step, int idle);
    // The commands go to this projector now: at the start and at each next projector.
    void ProjectorInHand(int projector);
    // ReportedSource went back to 0 before a source selection.
    void ReportedSourceCleared();
    // A write run loaded the lines of a block file and sends them.
    void BlockLoaded(const QStringList& lines);
    // A block of a read or write run has its fate; a block write acknowledged late has it after
    // later steps, at the latest before the run ends.
    void BlockSettled(int projector, int source, TBlockRun::BlockFate fate);
    // A compare has compared the block of a projector and source (see CompareResults).
    void Compared(const TBlockComparison& comparison);
    // The run has ended: Ending, Outcome and Report tell how.
    void Ended(TBlockRun::End end);

private:
    // A block write whose two pieces, the frames FirstFrame and FirstFrame + 1, have not all been
    // answered yet. A piece refused with NAK, or one that can no longer be answered (time-out,
    // dropped unsent, cleared from the queue), makes the block not accepted; two ACKs, however
    // late, make it accepted.
    struct SeqBlockWrite {
        int projector = 0;
        int source = 0;
        int firstFrame = 0;
        std::array<bool, 2> acknowledged{}; // by piece
        bool refused = false;
        bool refusedWithNak = false; // of refused: a piece was answered with NAK
        // Step 7 has passed it, or the run reached its end, while it was still open.
        bool late = false;
    };
    enum class SeqVerdict { Open, Accepted, NotAccepted };

    TLine& Line;
    bool Started = false;
    QList<SeqBlockWrite> SeqBlockWrites;
    // The run went past its last projector with a block write still open; no step is taken until
    // every one has its verdict.
    bool SeqAwaitingVerdict = false;
    // The block file that the step in hand could not write or read, with the system's reason: the
    // step is tried again every tick, and a run that the idle limit aborts there names it.
    QString SeqFileTrouble;
    // The frames of the commands queued for the projector in hand (the frames firstFrame to
    // lastFrame), named as the log names them, so that a refusal tells which command it was.
    struct SeqRequest {
        int firstFrame = 0;
        int lastFrame = 0;
        QString what; // "Set Source 93", "Read Source", "Read Block"
    };
    QList<SeqRequest> SeqRequests;
    // The first command that the projector in hand refused with NAK since the source in hand was
    // selected: the source record or block that a step waits for will not come then, and the run
    // does not wait for it. "projector 1 refused Read Source (NAK)"
    QString SeqRefusal;
    // The first refusal on the projector in hand, block writes included: the first real cause of
    // an abort there.
    QString SeqProjectorRefusal;
    // The "read block" of the step 6 in hand (0: none), since when it is acknowledged, and whether
    // bytes that were no answer came after that: a block that failed its checksum, or noise.
    int SeqBlockRequest = 0;
    QElapsedTimer SeqBlockAcknowledged;
    bool SeqStrayAfterBlockRequest = false;
    // Step 7 of a read run or a compare: the block answer is still on its way. The read-block
    // frame waits for its acknowledgement, or the answer has begun and is not complete, or it has
    // not begun and the line's time-out has not passed since the acknowledgement.
    bool BlockAnswerOutstanding() const;

    void SeqLog(const QString& text);
    // Queues the frames of the desk's command for the projector in hand and notes them under the
    // name what, so that a refusal of one of them is named; the number of the last frame queued,
    // 0 when none was.
    int Request(const QString& what, const QString& command, const TDeskCommandData& data = {});
    // "Read Source" in the log and the source record asked for.
    void AskSourceRecord();
    // A refusal of the projector in hand, logged, and kept as the first real cause.
    void NoteRefusal(const QString& refusal, bool waitedFor);
    // The step in hand waits for a source record that a refusal has ruled out.
    bool WaitRuledOut() const;
    QString BlockFileName() const; // of the projector and source in hand
    QString Range() const;         // "projectors 1..6"
    void TakeSeqStep();
    void SelectSource(int source);
    void RequestBlock();  // step 6 of a read run or a compare
    bool SendBlockFile(); // step 6 of a write run; false while it cannot go on
    // A write run halts at a block file that is missing or no block file (trouble says which).
    void HaltOnFile(const QString& trouble);
    bool KeepReceivedBlock();    // step 7 of a read run; false while the file cannot be saved
    void CheckBlockAccepted();   // step 7 of a write run
    void CompareReceivedBlock(); // step 7 of a compare
    SeqVerdict JudgeBlockWrite(const SeqBlockWrite& write) const;
    void FrameAnswered(int frame, bool acknowledged);
    void SettleLateBlockWrites(); // logs and counts the late block writes that have their verdict
    void LogBlockNotAccepted(const SeqBlockWrite& write);
    bool NoteSourceBeforeCompare(); // false while the source record of step 0 is awaited
    void SetSourceBeforeCompare();
    // A compare that ends while its projector is away from the source it was on puts it back.
    void RestoreSourceOfEndedCompare();
    void Abort();
    void FinishRun();
    void FinishCompare();
    // Ends the run; putBack: a compare puts the projector in hand back on its source first.
    void EndRun(End end, const QString& outcome, const QString& report, bool putBack = false);
};
