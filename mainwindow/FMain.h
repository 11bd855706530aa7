#pragma once

// TFormMain: the one main window. It holds all state of the program and all handlers; each concern
// has its own source file:
//   FMainWindow.cpp    creation, menu, page control, "Config" page, settings, projector selection
//   FMainLink.cpp      send queue, send tick, data event, acknowledgement step, traffic log
//   FMainDecoder.cpp   answer records and block answers
//   FMainRcu.cpp       "RCU" page: remote-control keys, switches, colour setup
//   FMainBlocks.cpp    "Blocks" page: block editor and block files
//   FMainSequencer.cpp block programs: read all / write all
//   FMainFastSetup.cpp "Fast Setup" page, the look at the command line, unattended runs
//   FMainCompare.cpp   block programs: compare all sources with the block files
//   FMainScan.cpp      scan of the line: which addresses answer (menu "Tools")
//   FMainLogFile.cpp   the logs on disk
//   FMainView.cpp      menu "View", the logs that grow with the window, the window's place

#include "BlockComparison.h"
#include "FormMainOptions.h"
#include "LineScan.h"
#include "ViewScheme.h"

#include <array>
#include <memory>
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class CommPortDriver;
class QAction;
class QActionGroup;
class QCloseEvent;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QResizeEvent;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;
class SettingsStore;
class TBrowseEdit;
class TDailyLogFile;
class TRadioGroup;
class TRepeatButton;
class TScanDialog;

class TFormMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFormMain(TFormMainOptions options = {}, QWidget* parent = nullptr);
    ~TFormMain() override;

    // ---- State (in declared order) ------------------------------------------------------------
    QByteArray RxBuffer;
    int AwaitedAnswers = 0;
    int TimeoutCounter = 100;
    std::unique_ptr<SettingsStore> Settings;
    int ComPortIndex = 0;
    int FirstProjector = 1;
    int LastProjector = 6;
    int CurrentProjector = 1;
    int SeqProjector = 0;
    int SeqSource = 0;
    int SeqStep = 0;
    bool BlockReceived = false;
    int SeqMode = 0;
    int SeqIdle = 0;
    int ReportedSource = 0;
    bool ErrorFlag = false;
    bool Unattended = false;

    // ---- Window, settings, projector selection (FMainWindow.cpp) --------------------------------
    void FormCreate();
    // Writes the settings back; the window's closing calls it (closeEvent).
    void FormClose();
    // Writes the settings back when the session manager asks, before a log-off or shutdown ends
    // the program without closing its window; a failure is told in the logs.
    void CommitSessionData();
    // Writes the five settings; empty, or the text that says they could not be saved.
    QString SaveSettings();
    void SetComPortIndex(int n);
    void SetFirstProjector(int n);
    void SetLastProjector(int n);
    void SetCurrentProjector(int n);
    void ComboBoxComPortChange();
    void ComboBoxFirstVPRChange();
    void ComboBoxLastVPRChange();
    void RadioGroupProjectorClick();
    void RebuildProjectorList();
    void SetUnattended(bool value);
    void Exit1Click();
    // Closes the window, as for a request to end the program: no question is asked.
    void CloseWithoutQuestion();
    void About1Click();
    // Menu "Tools", "Serial ports...": which device serves which port.
    void SerialPorts1Click();
    // Places a label at (left, top), sized to its text.
    static QLabel* PlaceLabel(QWidget* parent, const QString& text, int left, int top);
    // Projector addresses are 1..16.
    static bool IsProjectorAddress(int n);
    // The projector range limited to the addresses that exist; a stored range may reach beyond
    // them.
    int FirstRangeAddress() const;
    int LastRangeAddress() const;

    // ---- Serial link (FMainLink.cpp) ------------------------------------------------------------
    // Send ticks (50 ms each) that an acknowledgement or a started answer may take.
    static constexpr int TimeoutResetTicks = 100;
    // Frames are numbered from 1 in the order they are queued. QueuedFrames is the number of the
    // last one queued, FrameOnLine that of the last one sent through the open port.
    int QueuedFrames = 0;
    int FrameOnLine = 0;
    // True while frame n may still be answered: it waits in the send queue, or it is on the line
    // and its acknowledgement is awaited. A frame sent and answered, dropped unsent, cleared from
    // the queue or timed out is no longer outstanding.
    bool FrameOutstanding(int n) const;
    void QueueFrame(const QByteArray& frame);
    void Log(const QString& line);
    quint8 TakeByte();
    void SetAwaitedAnswers(int n);
    void SetTimeoutCounter(int n);
    void SetErrorFlag(bool value);
    void TimerSendTimer();
    void CommPortDriver1Opened();
    void CommPortDriver1OpenFailed(const QString& reason);
    void CommPortDriver1ReceiveData(const QByteArray& chunk);
    void CommPortDriver1DeviceLost(const QString& reason);
    // Closes the port, or ends its opening, so that the next frame opens the port chosen then;
    // why says what changed, for the traffic log.
    void ReleasePort(const QString& why);
    void CommPortDriver1Notice(const QString& text);
    void ButtonClearSendQueueClick();
    void ButtonClearLogClick();
    void CheckBoxErrorFlagClick();

    // Lines about single answers (a stray acknowledgement byte, a record failing its checksum, a
    // record or block) that one data event writes at most; it sums up the stray bytes beyond them
    // in one line, so that noise on the line costs a bounded number of log lines per event.
    static constexpr int DetailLinesPerEvent = 8;

private:
    // Logs why the port did not open, unless that line was logged last and the port has not been
    // open since.
    void ReportOpenFailure(const QString& reason);
    QString ReportedOpenFailure; // the line logged last; empty once the port opened
    // The opening that line 0 of the send queue started: under way (the frame waits), or failed
    // (the frame is logged as not sent, and the next one opens again).
    enum class TPortOpening { None, UnderWay, Failed };
    TPortOpening PortOpening = TPortOpening::None;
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
    // Counts strayBytes (0 for a well-formed record) in the data event in hand; true while it may
    // still write a detail line about them.
    bool ShowDetail(int strayBytes);
    // The one line that sums up what the data event in hand did not show line by line.
    void LogUnshownDetail();

signals:
    // The acknowledgement step took an ACK (acknowledged) or a NAK for frame n.
    void FrameAnswered(int n, bool acknowledged);
    // SetErrorFlag was called, whoever called it.
    void ErrorFlagSet(bool value);

public:
    // ---- Answer decoder (FMainDecoder.cpp) ------------------------------------------------------
    bool DecodeRecord();
    void ShowBlock(const QByteArray& block);
    void SetReportedSource(int n);
    // Source records decoded so far.
    int SourceRecords = 0;

    // ---- Remote control and colour setup (FMainRcu.cpp) -----------------------------------------
    void ButtonRCUClick(QObject* Sender);
    void ButtonChangePotClick(QObject* Sender);
    void ButtonToAllClick(QObject* Sender);

    // ---- Block editor and block files (FMainBlocks.cpp) -----------------------------------------
    void ButtonWriteBlockClick();
    void ButtonClearBlockClick();
    void ButtonLoadFromDiskClick();
    void ButtonSaveToDiskClick();

private:
    // The block editor's branches of ButtonRCUClick, for a CurrentProjector of 1..16: queues the
    // frames of Read Source, Source 3, Source 93 or Read Block, and nothing for any other sender.
    void QueueBlockButtonFrames(QObject* Sender);
    // MemoBlock from and to a block file; false, with the system's reason, when that fails.
    bool LoadBlockFile(const QString& fileName, QString& reason);
    bool SaveBlockFile(const QString& fileName, QString& reason);
    // Dat1 to Dat4 of the block commands: the first two characters of EditDat1..EditDat4 as hex.
    std::array<quint8, 4> SourceParameters() const;

public:
    // ---- Block sequencer (FMainSequencer.cpp) ---------------------------------------------------
    // SeqMode: read all (projectors to files), write all (files to projectors), compare all (the
    // projectors' blocks with the files).
    static constexpr int ReadRun = 1;
    static constexpr int WriteRun = 2;
    static constexpr int CompareRun = 3;
    // The two sources whose blocks a run reads or writes, in this order.
    static constexpr int FirstSource = 3;
    static constexpr int SecondSource = 93;
    void ButtonReadAllClick();
    void ButtonWriteAllClick();
    void ButtonStopPrgClick();
    void SetSeqRunning(bool value);
    void SeqLog(const QString& text);
    void TimerBlocksTimer();
    // Blocks of the run in hand that did not arrive (read run) or were not accepted (write run).
    int SeqFailedBlocks = 0;

private:
    // A block write of the run whose two pieces, the frames FirstFrame and FirstFrame + 1, have
    // not all been answered yet. A piece refused with NAK, or one that can no longer be answered
    // (time-out, dropped unsent, cleared from the queue), makes the block not accepted; two ACKs,
    // however late, make it accepted.
    struct SeqBlockWrite {
        int projector = 0;
        int source = 0;
        int firstFrame = 0;
        std::array<bool, 2> acknowledged{}; // by piece
        bool refused = false;
        // Step 7 has passed it, or the run reached its end, while it was still open.
        bool late = false;
    };
    enum class SeqVerdict { Open, Accepted, NotAccepted };
    QList<SeqBlockWrite> SeqBlockWrites;
    // The run went past its last projector with a block write still open; no step is taken until
    // every one has its verdict.
    bool SeqAwaitingVerdict = false;
    // A block program that does not start says why in its log; the error box follows, except
    // for an unattended compare, which closes the program instead. Returns true.
    bool RefuseToStart(int mode, const QString& text);
    bool RefuseEmptyRange(int mode); // true, refused, when the range holds no projector
    // True, refused, when the directory field named field holds no directory.
    bool RefuseEmptyDirectory(int mode, const QString& directory, const QString& field);
    // A read run makes its block directory first; true, refused, when that cannot be done.
    bool RefuseMissingReadDirectory();
    void StartRun(int mode);
    void TakeSeqStep();
    void RequestBlock();       // step 6 of a read run
    bool SendBlockFile();      // step 6 of a write run; false while it cannot go on
    bool KeepReceivedBlock();  // step 7 of a read run; false while the file cannot be saved
    void CheckBlockAccepted(); // step 7 of a write run
    SeqVerdict JudgeBlockWrite(const SeqBlockWrite& write) const;
    void SeqFrameAnswered(int frame, bool acknowledged);
    void SettleLateBlockWrites(); // logs and counts the late block writes that have their verdict
    void LogBlockNotAccepted(int projector, int source);
    void FinishRun();
    // The run that the command line started, or the last one started after it, has ended in this
    // way: the closing line's words. Only the first outcome of a run counts.
    void NoteRunOutcome(const QString& outcome);
    // After a start from the command line, the run of this mode that starts (or is refused) is
    // the one that the closing line and the exit status describe.
    void DescribeRun(int mode);
    // Why the error flag went up, as the traffic log told it: the latest problem of the line
    // since the run started (a port that did not open or was lost, a time-out).
    QString LinkTrouble;
    // The block file that the step in hand could not write or read, with the system's reason: the
    // step is tried again every tick, and a run that the idle limit aborts there names it.
    QString SeqFileTrouble;
    // The projector's source before a compare run switched it, from the source record asked for
    // when SourceRecords stood at SeqRecordsBefore.
    int SeqSourceBefore = 0;
    int SeqRecordsBefore = 0;
    // A compare run reads the source of the projector before it switches it (step 0), and puts
    // it back there at step 8.
    bool NoteSourceBeforeCompare(); // false while the source record is awaited
    void SetSourceBeforeCompare();
    // A compare stopped or aborted while its projector is away from the source it was on puts it
    // back there.
    void RestoreSourceOfEndedCompare();
    // Closing the window while a block program writes asks first, unless the run is unattended.
    bool MayCloseDuringRun();
    bool CloseUnasked = false; // set by CloseWithoutQuestion for its close
    // A run still in progress when the window closes says so in its log.
    void NoteInterruptedRun();

public:
    // ---- Compare all sources (FMainCompare.cpp) -------------------------------------------------
    void ButtonCompareAllClick();
    // The outcome per projector and source of the compare run in hand, in the order compared; a
    // run of any kind starts it empty.
    QList<TBlockComparison> CompareResults;

private:
    void CompareReceivedBlock(); // step 7 of a compare run
    void FinishCompare();

public:
    // ---- Fast setup and unattended mode (FMainFastSetup.cpp) ------------------------------------
    void ButtonV3Click();
    void ButtonV2Click();
    void StartFastSetup(const QString& directory);
    void TimerStartupTimer();
    // Compares the projectors with a block set, as the command line's /C3 and /C2 do.
    void StartCompareWithSet(const QString& version, const QString& directory);
    // The program's exit status: 1 while a run started from the command line has not ended in
    // success (a fast setup aborted, halted, or the window closed before its end; a compare that
    // found a block not equal to its file), else 0, so that whoever started the program
    // unattended learns that the projectors were not all updated or not all as the set.
    int ExitStatus() const;
    // One line for standard output that tells what the run started from the command line did,
    // for example "quorvane: fast setup 3.1 finished: 12 blocks written to projectors 1..6";
    // empty when the command line started none.
    QString ClosingLine() const;

    // ---- Scan of the line (FMainScan.cpp) -------------------------------------------------------
    // Scan ticks: one per send tick period. Waits of the scan, in ticks.
    static constexpr int ScanAckWaitTicks = 10;    // for the acknowledgement of "read source"
    static constexpr int ScanRecordWaitTicks = 10; // for the source record after it
    static constexpr int ScanQuietTicks = 4;       // of silence before the next address is asked
    // At most, however often bytes keep coming: a noisy line does not hold the scan up for ever.
    static constexpr int ScanQuietLimitTicks = 20;
    void ScanProjectors1Click();
    // Starts a scan of addresses 1..16; false, after an error box, while a block program runs.
    bool StartScan();
    // Ends the scan once the address in hand is done with, so that no late answer is left behind.
    void CancelScan();
    void TimerScanTimer();
    // A block program does not start while the line is scanned: true, after an error box, then.
    bool RefusedWhileScanning();
    TLineScan Scan;

signals:
    // The scan moved on: an address was asked or done with, or the scan started or ended.
    void ScanChanged();

private:
    void AskScanAddress();
    // True once the question of the address in hand is on the line; ends the scan when it was
    // dropped unsent.
    bool ScanQuestionSent();
    void AskScanAddressAgain();
    // Ends the wait for the question's acknowledgement, when it is still awaited.
    void GiveUpScanQuestion();
    // Bytes that were no answer came while the address in hand was waited for.
    void EndScanAddressInNoise();
    void EndScanAddress(TScanReply reply);
    void EnterScanQuiet();
    void NextScanAddress();
    void EndScan(TLineScan::End end);
    // From the answer decoder: a source record came from the address.
    void NoteScanSourceRecord(int addr, int source);
    // From the data event: true when the scan drops the chunk, a late answer or bytes nobody
    // asked for. An answer to a frame of the operator is never dropped.
    bool ScanDropsChunk(const QByteArray& chunk);
    // From the data event: it found n stray bytes.
    void NoteScanStrayBytes(int n);
    // Notes a frame of the operator gone out on the line since the last look; its answer may
    // still come (see TLineScan::operatorAnswer).
    void WatchOperatorFrames();
    // Drops what RxBuffer holds, as bytes nobody asked for.
    void DropHeldBytes();

public:
    // ---- Logs on disk (FMainLogFile.cpp) -------------------------------------------------------
    // The day's log file; null when the window keeps no log on disk.
    TDailyLogFile* LogFile = nullptr;
    // Appends a line of the log named by source ("link", "blocks", "fast setup") to the file.
    void LogToDisk(const QString& source, const QString& line);
    // Menu "Help", "Open log folder".
    void OpenLogFolder1Click();

    // ---- View and window place (FMainView.cpp) --------------------------------------------------
    // The window's least size, and the size at which every control has its given place and size.
    static constexpr QSize LeastSize{800, 600};
    // Menu "View": makes the view the application's and keeps it as the operator's choice.
    void ViewChosen(TView view);
    // Where the window was left, and whether maximised, into the operator's own settings.
    void SaveWindowPlace();

    // ---- Controls
    // --------------------------------------------------------------------------------- Menu and
    // pages.
    QAction* Exit1 = nullptr;
    // The operator's tools beside the pages; disabled like "Help" while unattended.
    QMenu* Tools1 = nullptr;
    QAction* SerialPorts1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* About1 = nullptr;
    QAction* OpenLogFolder1 = nullptr;
    QAction* ScanProjectors1 = nullptr; // "Tools", "Scan projectors..."
    QMenu* View1 = nullptr;             // "View": "Normal", "Dark", "Night"
    QActionGroup* ViewChoices = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet4 = nullptr; // "Fast Setup"
    QWidget* TabSheet1 = nullptr; // "Config"
    QWidget* TabSheet2 = nullptr; // "RCU"
    QWidget* TabSheet3 = nullptr; // "Blocks"

    // Timers.
    QTimer* TimerSend = nullptr;
    QTimer* TimerBlocks = nullptr;
    QTimer* TimerStartup = nullptr;
    QTimer* TimerScan = nullptr;
    TScanDialog* ScanDialog = nullptr; // made at the first "Scan projectors..."

    // The serial component.
    CommPortDriver* CommPortDriver1 = nullptr;

    // "Config" page.
    QComboBox* ComboBoxComPort = nullptr;
    QComboBox* ComboBoxFirstVPR = nullptr;
    QComboBox* ComboBoxLastVPR = nullptr;
    QPlainTextEdit* MemoSendQueue = nullptr;
    QPushButton* ButtonClearSendQueue = nullptr;
    QLabel* Labelaswercount = nullptr;
    QLabel* LabelTimeout = nullptr;
    QCheckBox* CheckBoxErrorFlag = nullptr;
    QPushButton* ButtonClearLog = nullptr;
    QPlainTextEdit* MemoLog = nullptr;

    // "RCU" page.
    TRadioGroup* RadioGroupProjector = nullptr;
    QPushButton* ButtonPauseOn = nullptr;
    QPushButton* ButtonPauseOff = nullptr;
    QPushButton* ButtonTextOn = nullptr;
    QPushButton* ButtonTextOff = nullptr;
    QPushButton* ButtonPauseOnAll = nullptr;
    QPushButton* ButtonPauseOffAll = nullptr;
    QPushButton* ButtonTextOnAll = nullptr;
    QPushButton* ButtonTextOffAll = nullptr;
    QToolButton* SpeedButtonAdjust = nullptr;
    QToolButton* SpeedButtonEnter = nullptr;
    QToolButton* SpeedButtonExit = nullptr;
    QToolButton* SpeedButtonText = nullptr;
    QToolButton* SpeedButtonStandby = nullptr;
    QToolButton* SpeedButtonDigit[10] = {}; // SpeedButtonDigit[n] is the digit n key
    TRepeatButton* ButtonUp = nullptr;
    TRepeatButton* ButtonDown = nullptr;
    TRepeatButton* ButtonRight = nullptr;
    TRepeatButton* ButtonLeft = nullptr;
    TRepeatButton* ButtonBrightnessUp = nullptr;
    TRepeatButton* ButtonBrightnessDown = nullptr;
    TRepeatButton* ButtonContrastUp = nullptr;
    TRepeatButton* ButtonContrastDown = nullptr;
    TRepeatButton* ButtonRedGainDown = nullptr;
    TRepeatButton* ButtonRedGainUp = nullptr;
    TRepeatButton* ButtonRedCutOffDown = nullptr;
    TRepeatButton* ButtonRedCutOffUp = nullptr;
    TRepeatButton* ButtonGreenGainDown = nullptr;
    TRepeatButton* ButtonGreenGainUp = nullptr;
    TRepeatButton* ButtonGreenCutOffDown = nullptr;
    TRepeatButton* ButtonGreenCutOffUp = nullptr;
    TRepeatButton* ButtonBlueGainDown = nullptr;
    TRepeatButton* ButtonBlueGainUp = nullptr;
    TRepeatButton* ButtonBlueCutOffDown = nullptr;
    TRepeatButton* ButtonBlueCutOffUp = nullptr;
    QLabel* LabelRedGain = nullptr;
    QLabel* LabelRedCutOff = nullptr;
    QLabel* LabelGreenGain = nullptr;
    QLabel* LabelGreenCutOff = nullptr;
    QLabel* LabelBlueGain = nullptr;
    QLabel* LabelBlueCutOff = nullptr;
    QPushButton* ButtonReadColorset = nullptr;

    // "Blocks" page.
    QPushButton* ButtonReadSource = nullptr;
    QLabel* LabelSource = nullptr;
    QPushButton* ButtonSetSource3 = nullptr;
    QPushButton* ButtonSetSource93 = nullptr;
    QLineEdit* EditDat1 = nullptr;
    QLineEdit* EditDat2 = nullptr;
    QLineEdit* EditDat3 = nullptr;
    QLineEdit* EditDat4 = nullptr;
    QPushButton* ButtonReadBlock = nullptr;
    QPushButton* ButtonWriteBlock = nullptr;
    QToolButton* ButtonLoadFromDisk = nullptr;
    QToolButton* ButtonSaveToDisk = nullptr;
    QPlainTextEdit* MemoBlock = nullptr;
    QPushButton* ButtonClearBlock = nullptr;
    TBrowseEdit* EditBlockDir = nullptr;
    QPushButton* ButtonReadAll = nullptr;
    QPushButton* ButtonWriteAll = nullptr;
    QPushButton* ButtonCompareAll = nullptr;
    TBrowseEdit* EditPath31 = nullptr;
    TBrowseEdit* EditPath232 = nullptr;
    QPushButton* ButtonStopPrg = nullptr;
    QLabel* LabelBlockPrg = nullptr;
    QPlainTextEdit* MemoLogBlocks = nullptr;

    // "Fast Setup" page.
    QPushButton* ButtonV3 = nullptr;
    QPushButton* ButtonV2 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPlainTextEdit* MemoLogFast = nullptr;

protected:
    // Closing the window ends the program: the settings are written then (FMainWindow.cpp).
    void closeEvent(QCloseEvent* event) override;
    // The logs take the room the window has beyond its least size (FMainView.cpp).
    void resizeEvent(QResizeEvent* event) override;

private:
    // Page builders, each in the file of its concern.
    void BuildConfigPage();    // FMainWindow.cpp
    void BuildRcuPage();       // FMainRcu.cpp
    void BuildBlocksPage();    // FMainBlocks.cpp
    void BuildFastSetupPage(); // FMainFastSetup.cpp
    void BuildScan();          // FMainScan.cpp: its item of the menu "Tools" and its timer
    void BuildViewMenu();      // FMainView.cpp
    void BuildGrowingViews();  // FMainView.cpp
    void RestoreWindowPlace(); // FMainView.cpp
    // The views that grow with the window, with their place at the least size and the ways they
    // grow.
    struct TGrowingView {
        QWidget* view;
        QRect least;
        Qt::Orientations grows;
    };
    QList<TGrowingView> GrowingViews;
    void CreateLogFile();      // FMainLogFile.cpp
    void CloseLogFile();       // FMainLogFile.cpp

    // Set by the command line's run; cleared when a write run ends with every block accepted or a
    // compare run with every block equal.
    bool CommandLineSetupPending = false;
    // The run the command line started, "fast setup 3.1" or "compare with set 2.32", or the last
    // one started after it, and how it ended; see ClosingLine.
    QString CommandLineRun;
    QString RunOutcome;
    // The name of the fast setup or compare with a set that is starting a run.
    QString NextRunName;
    // Empties the event monitor and puts the heading of a fast setup on it, with an empty line
    // above.
    void StartEventMonitor(const QString& heading);
    // Puts a line on top of the event monitor.
    void FastSetupLog(const QString& line);

    // The sending half of the send tick: takes line 0 of the send queue and writes it, or drops
    // it when no port opens; leaves it queued while the port is still opening.
    void SendFirstQueuedFrame();
    // The send tick rests (TimerSend stopped) while the link is idle, where a tick would change
    // nothing, and runs again as soon as it is not (FMainLink.cpp).
    bool LinkIdle() const;
    void RestOrWakeSendTick();
    // Restores the period after the first tick of a wake, which came at the next point of the old
    // grid.
    void SendTickFired();
    bool SendTickResting = false;
    // Where the grid stood when the send tick went to rest: the time to its next tick then, and
    // the time since.
    qint64 SendTickRestRemainingMs = 0;
    QElapsedTimer SendTickRestClock;
    TFormMainOptions Options;
};
