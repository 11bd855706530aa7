#pragma once

// The line to the projectors: the send queue, the send tick, the data event, the acknowledgement
// step, the answer supervision with its time-out, the error flag and the traffic log's lines.
//
// One frame is on the line at a time: the send tick sends the oldest queued frame only while no
// acknowledgement is awaited, and counts down while an acknowledgement or a started answer is
// outstanding; after a time-out it lets a late answer come and drops it before the next frame goes
// out. Received bytes are held (HeldBytes); while an acknowledgement is awaited they are taken one
// by one as acknowledgement bytes, otherwise they are read as answers (AnswerDecoder.h), which the
// line reports with signals. Only an answer restarts the count: bytes that are none do not hold a
// time-out off.
//
// The line knows nothing of windows: whoever shows it listens to its signals.

#include "LogNoise.h"
#include "StrayTally.h"

#include <functional>
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class CommPortDriver;
class QTimer;

class TLine : public QObject
{
    Q_OBJECT
public:
    // Send ticks (50 ms each by default) that an acknowledgement or a started answer may take.
    static constexpr int TimeoutResetTicks = 100;
    // Lines about single answers (a stray acknowledgement byte, a record failing its checksum, a
    // record or block) that one data event writes at most; it sums up the stray bytes beyond them
    // in one line, so that noise on the line costs a bounded number of log lines per event.
    static constexpr int DetailLinesPerEvent = 8;
    // Send ticks after a time-out during which no frame goes out and every byte received is
    // dropped as a late answer, so that an answer that comes after its time-out is not taken for
    // the next frame's. A projector acknowledging 6 s after the frame, 1 s (20 ticks) after the
    // time-out, is caught with what follows its acknowledgement: one poll of the port (1 tick)
    // and a block answer, 248 bytes at 9600 baud (about 260 ms, 6 ticks), with 3 ticks to spare.
    static constexpr int LateAnswerTicks = 30;
    // Send ticks after the acknowledgement of a frame that a record or a block answers, during
    // which frames of other origins wait for that answer, so that two programs on one line never
    // cut into each other's answers: a block answer, 248 bytes at 9600 baud, takes about 6 ticks;
    // the wait ends at once when the answer has come.
    static constexpr int AnswerToComeWaitTicks = 30;

    // The line takes port over. The send tick runs every sendIntervalMs.
    TLine(CommPortDriver* port, int sendIntervalMs, QObject* parent = nullptr);
    // How long an acknowledgement or a started answer may take: TimeoutResetTicks send ticks.
    int AnswerWaitMs() const { return TimeoutResetTicks * SendIntervalMs; }

    // A frame in the send queue, with its number: frames are numbered from 1 in the order they
    // are queued.
    struct TQueuedFrame {
        int number = 0;
        QByteArray bytes;
        // Who asked for the frame, when another program did: the traffic log names it after the
        // frame's hex line. Empty for the program's own frames.
        QString origin;
    };

    // ---- What the line tells ------------------------------------------------------------------
    // Bytes received and not read yet: an answer begun, or bytes held while an acknowledgement is
    // awaited.
    const QByteArray& HeldBytes() const { return RxBuffer; }
    // Acknowledgements awaited: 1 while a frame on the line awaits its own, else 0.
    int AwaitedAnswers() const { return Awaited; }
    // Send ticks left until the time-out; TimeoutResetTicks while nothing is outstanding.
    int TimeoutCounter() const { return TicksToTimeout; }
    // Send ticks left of the wait for late answers after a time-out; 0 when none is waited for.
    int LateAnswerTicksLeft() const { return LateAnswerWait; }
    bool ErrorFlag() const { return ErrorFlagUp; }
    // The port number (1..16) that the next opening opens; any other number opens nothing.
    int ChosenPort() const { return ComPortIndex; }
    // The frames waiting to go out, the oldest first.
    const QList<TQueuedFrame>& SendQueue() const { return Queued; }
    // The number of the last frame queued, and that of the last one sent through the open port;
    // 0 before the first.
    int LastQueuedFrame() const { return QueuedFrames; }
    int LastSentFrame() const { return FrameOnLine; }
    // The origin of the last frame sent (QueueFrame): what the line reads now answers it. A face
    // or run takes an answer for its own only when it follows a frame of its own origin.
    const QString& LastSentOrigin() const { return OriginOnLine; }
    // Why the error flag went up, as the traffic log told it: the latest problem of the line (a
    // port that did not open, was closed or lost, a time-out, a stray byte), or why the last
    // frame dropped unsent was not sent; empty once a run has begun or the port has opened.
    const QString& LinkTrouble() const { return Trouble; }
    bool PortOpen() const;
    const CommPortDriver& Port() const { return *CommPortDriver1; }
    // The send tick's timer.
    const QTimer& SendTick() const { return *TimerSend; }
    // True while frame n may still be answered: it waits in the send queue, or it is on the line
    // and its acknowledgement is awaited. A frame sent and answered, dropped unsent, cleared from
    // the queue or timed out is no longer outstanding.
    bool FrameOutstanding(int n) const;
    // Nothing queued, awaited or half received, no time-out counting down, no late answer waited
    // for and no answer to come after an acknowledgement.
    bool LinkIdle() const;

    // ---- The line's steps ---------------------------------------------------------------------
    // Appends the frame to the send queue, logs "ADD: " and its hex line, and runs the send tick
    // at once. A frame of another program carries its origin, which the frame's lines of the
    // traffic log ("ADD: ", "> ", ">* ") name after the hex line: "ADD: 1B 01 ... (quorvanectl)".
    void QueueFrame(const QByteArray& frame, const QString& origin = QString());
    // The send tick, as its timer runs it.
    void TimerSendTimer();
    // The data event: a chunk the port delivered.
    void ReceiveData(const QByteArray& chunk);
    // Sets the count towards the time-out; on a line with nothing outstanding the next send tick
    // puts it back to TimeoutResetTicks.
    void SetTimeoutCounter(int n);
    // A line of the traffic log, a fact.
    void Log(const QString& line);
    // A run that listens on the line (the scan) may take a received chunk before the line does:
    // the filter returns true for a chunk it drops. One filter at a time; an empty one takes none.
    void SetReceiveFilter(std::function<bool(const QByteArray& chunk)> filter);
    // The send tick's timer stops, and stays stopped until StartSendTick: whoever stops it drives
    // the line's ticks by calling TimerSendTimer.
    void StopSendTick();
    void StartSendTick();

    // Opens the chosen port now, as the next frame would, without a frame: for a program that
    // serves the line to others (its network faces) before it has sent anything. Nothing while
    // the port is open or opening, or no port is chosen. A failure is logged as a frame's would
    // be, and the next frame opens again.
    void OpenPort();

    // ---- The operator's operations ------------------------------------------------------------
    // Empties the send queue ("Clear Sendqueue").
    void ClearSendQueue();
    // Takes the frames numbered first to last that are still queued out of the send queue, and
    // only those: a run that gives up on its frames leaves the others' frames on a shared line.
    void DropQueuedFrames(int first, int last);
    // The error flag as the operator sets or clears it.
    void SetErrorFlag(bool value);
    // The port that the next frame opens; choosing another one closes the port open now (see
    // ReleasePort).
    void ChoosePort(int n);
    // Closes the port, or ends its opening, so that the next frame opens the port chosen then;
    // why says what changed, for the traffic log. An answer awaited then can no longer come: its
    // wait ends at once, with the error flag.
    void ReleasePort(const QString& why);

    // ---- What the runs ask of the line --------------------------------------------------------
    // A run begins a fresh account of trouble: the line's trouble is forgotten and the error flag
    // lowered.
    void BeginRun();
    // A run cannot go on (a frame of it was not sent, no answer came within its wait, a refusal
    // ruled its wait out, a file of it cannot be used): the error flag goes up, so that the run
    // aborts at its next tick. The line's trouble stays as the line told it.
    void FlagRunFailure();
    // A run that leaves the error flag as it found it puts it back at its end: what its own
    // frames raised was the run's alone.
    void RestoreErrorFlag(bool value);
    // Ends the wait for the acknowledgement awaited, without a time-out: no error flag, no
    // trouble and no wait for a late answer. The count towards the time-out starts again.
    void GiveUpAnswer();
    // Forgets the bytes held (HeldBytes), as bytes nobody asked for; the count towards the
    // time-out starts again.
    void DropHeldBytes();

signals:
    // A line of the traffic log, in the order of events, and what it tells of noise. The lines of
    // a data event come together at its end.
    void LogLine(const QString& line, const TLogNoise& noise);
    // The send queue changed: a frame was queued (its hex line), the oldest one left it, or it was
    // emptied.
    void FrameQueued(const QString& line);
    void FirstFrameTaken();
    void SendQueueCleared();
    // Frames numbered first to last were taken out of the send queue unsent (DropQueuedFrames);
    // the frames before and after them stay.
    void QueuedFramesDropped(int first, int last);
    void AwaitedAnswersChanged(int n);
    void TimeoutCounterChanged(int n);
    // The error flag was raised or lowered, whatever the cause; also when it stood so already.
    void ErrorFlagSet(bool value);
    // The acknowledgement step took an ACK (acknowledged) or a NAK for frame n, and nothing else
    // came while it was awaited.
    void FrameAnswered(int n, bool acknowledged);
    // An ACK or a NAK ended the wait for frame n after bytes that were no acknowledgement (stray
    // bytes, or bytes received before the frame was sent): whether it answers frame n or was
    // itself noise cannot be told. reason names the byte and the stray bytes.
    void FrameUnclear(int n, const QString& reason);
    // Frame n left the send queue without going on the line: no port is chosen, or it did not
    // open (reason, as LinkTrouble tells it).
    void FrameNotSent(int n, const QString& reason);
    // Frame n has been written to the port.
    void FrameSent(int n);
    // The port delivered chunk, told before the line reads it, whatever the line then does with
    // it (a late answer dropped, a chunk that the scan's filter takes).
    void ChunkReceived(const QByteArray& chunk);
    // The port could not be opened: the traffic log's line about it (once per reason).
    void OpenFailureLogged(const QString& line);
    // Answers: a source record, a block answer with a good block sum, a colour value as a
    // percentage.
    void SourceRecord(int addr, quint8 dat1, quint8 dat2, quint8 dat3, quint8 dat4);
    void BlockAnswer(const QByteArray& block);
    void ColourValue(int addr, quint8 valueId, int percent);
    // One data event found n stray bytes (bytes that were no answer).
    void StrayBytes(int n);

private:
    void SetAwaitedAnswers(int n);
    // Raises or lowers the error flag, whatever the cause, and tells so.
    void ChangeErrorFlag(bool value);
    // The send tick; timerTick: run by its timer, which alone counts the wait for a late answer
    // down (a frame queued runs it too, and frames may come in bursts).
    void RunSendTick(bool timerTick);
    quint8 TakeByte();
    void Log(const QString& line, const TLogNoise& noise);
    // The data event without its first log line: the scan's filter, the acknowledgement step and
    // the record step.
    void TakeChunk(const QByteArray& chunk);
    // Reads the answer at the front of the bytes held; true while it waits for more bytes.
    bool DecodeRecord();
    // The sending half of the send tick: takes the oldest queued frame and writes it, or drops it
    // when no port opens; leaves it queued while the port is still opening.
    void SendFirstQueuedFrame();
    void PortOpened();
    void PortOpenFailed(const QString& reason);
    void DeviceLost(const QString& reason);
    // The port closed: an acknowledgement or answer awaited through it can no longer come, nor a
    // late answer; the wait ends at once, with trouble as the line's trouble and the error flag.
    void EndWaitOnClosedPort(const QString& trouble);
    void Notice(const QString& text);
    // Logs why the port did not open, unless that line was logged last and the port has not been
    // open since.
    void ReportOpenFailure(const QString& reason);
    QString ReportedOpenFailure; // the line logged last; empty once the port opened
    // Bytes taken by the acknowledgement step since the frame on the line was sent that were no
    // acknowledgement of it: stray bytes, and the bytes held in RxBuffer when it was sent, of
    // which HeldAtSend are still to be taken.
    TStrayTally AwaitedStray;
    qsizetype HeldAtSend = 0;
    // The opening that the oldest queued frame started: under way (the frame waits), or failed
    // (the frame is logged as not sent, and the next one opens again).
    enum class TPortOpening { None, UnderWay, Failed };
    TPortOpening PortOpening = TPortOpening::None;
    // The opening under way was asked for without a frame (OpenPort): its failure fails none.
    bool OpeningWithoutFrame = false;
    // Starts the opening of the chosen port, for the frame at the front of the queue or without
    // one, unless it is open or opening or none is chosen.
    void StartOpening(bool withoutFrame);

    // The data event in hand: its detail lines so far, its stray bytes (bytes that were no answer:
    // taken as acknowledgement but neither ACK nor NAK, or in a record or block failing its
    // checksum) and what it did not show line by line.
    struct TEventDetail {
        int lines = 0;
        int strayBytes = 0;
        int unshownStrayBytes = 0;
        int unshownRecords = 0;
    };
    TEventDetail EventDetail;
    // The log lines of the data event in hand, told at its end; none outside a data event.
    bool InDataEvent = false;
    QList<QPair<QString, TLogNoise>> EventLines;
    // Counts strayBytes (0 for a well-formed record) in the data event in hand; true while it may
    // still write a detail line about them.
    bool ShowDetail(int strayBytes);
    // The one line that sums up what the data event in hand did not show line by line.
    void LogUnshownDetail();

    // The send tick rests (TimerSend stopped) while the line is idle, where a tick would change
    // nothing, and runs again as soon as it is not.
    void RestOrWakeSendTick();
    // Restores the period after the first tick of a wake, which came at the next point of the old
    // grid.
    void SendTickFired();

    QByteArray RxBuffer;
    int Awaited = 0;
    int TicksToTimeout = TimeoutResetTicks;
    int LateAnswerWait = 0;
    bool ErrorFlagUp = false;
    int ComPortIndex = 0;
    QList<TQueuedFrame> Queued;
    int QueuedFrames = 0;
    int FrameOnLine = 0;
    QString OriginOnLine;
    // Whether the frame on the line is answered after its acknowledgement, and the ticks the line
    // still waits for that answer before frames of other origins go out.
    bool AnswerFollowsFrame = false;
    int AnswerToCome = 0;
    // The answer of the frame on the line has come, or cannot come any more.
    void AnswerCame() { AnswerToCome = 0; }
    QString Trouble;
    CommPortDriver* CommPortDriver1 = nullptr;
    QTimer* TimerSend = nullptr;
    bool SendTickResting = false;
    // Where the grid stood when the send tick went to rest: the time to its next tick then, and
    // the time since.
    qint64 SendTickRestRemainingMs = 0;
    QElapsedTimer SendTickRestClock;
    int SendIntervalMs;
    std::function<bool(const QByteArray& chunk)> ReceiveFilter;
};
