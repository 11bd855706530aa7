#pragma once

// TFormMain: the one main window, a face of the desk (engine/Desk.h). It holds the window's state
// and all handlers, which ask the desk and show what it reports; each concern has its own source
// file:
//   FMainWindow.cpp    creation, menu, page control, "Config" page, settings, projector selection
//   FMainLink.cpp      the line's views: send queue, traffic log, counters, error flag
//   FMainDecoder.cpp   the answers the line reads, shown in their controls
//   FMainRcu.cpp       "RCU" page: remote-control keys, switches, colour setup
//   FMainBlocks.cpp    "Blocks" page: block editor and block files
//   FMainSequencer.cpp block programs (read all / write all): the run in hand, shown
//   FMainFastSetup.cpp "Fast Setup" page, the look at the command line, unattended runs
//   FMainCompare.cpp   block programs: compare all sources with the block files
//   FMainScan.cpp      scan of the line (menu "Tools"): asks the desk for the scan and shows it
//   FMainRemote.cpp    the network faces (menu "Tools", "Remote access...")
//   FMainLogFile.cpp   the logs on disk
//   FMainView.cpp      menu "View", the logs that grow with the window, the window's place

#include "DeskSettings.h"
#include "FormMainOptions.h"
#include "LogNoise.h"
#include "ViewScheme.h"

#include <array>
#include <memory>
#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class TBlockRun;
class TDesk;
class TLine;
struct TBlockProgram;
struct TBlockProgramEnd;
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
class TLineLogDigest;
class TLineService;
class TOwnedLinePort;
class TRadioGroup;
class TWindowFaces;
class TRemoteDeskHost;
class TRemoteAccessDialog;
class TRepeatButton;
class TScanDialog;

class TFormMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFormMain(TFormMainOptions options = {}, QWidget* parent = nullptr);
    ~TFormMain() override;

    // ---- State (in declared order) ------------------------------------------------------------
    // The line to the projectors, with its state (the bytes held, AwaitedAnswers, TimeoutCounter,
    // the port chosen, ErrorFlag); the window shows it.
    TLine* Line = nullptr;
    // The desk on the line: what the window's handlers ask for (commands, block programs, the
    // scan), and what its views show. It goes before the line does.
    std::unique_ptr<TDesk> Desk;
    std::unique_ptr<SettingsStore> Settings;
    int FirstProjector = 1;
    int LastProjector = 6;
    int CurrentProjector = 1;
    // The desk's block program in hand, or the last one, which keeps how it ended until the next
    // start; null before the first start. It holds the sequencer's state (SeqProjector, SeqSource,
    // SeqStep, SeqMode, SeqIdle ...); the window shows what it reports.
    TBlockRun* Run = nullptr;
    bool BlockReceived = false;
    int ReportedSource = 0;
    bool Unattended = false;
    bool StoreChanges = false; // set once the stored settings are shown

    // ---- Window, settings, projector selection (FMainWindow.cpp) --------------------------------
    void FormCreate();
    // Writes the settings back; the window's closing calls it (closeEvent).
    void FormClose();
    // Writes the settings back when the session manager asks, before a log-off or shutdown ends
    // the program without closing its window; a failure is told in the logs.
    void CommitSessionData();
    // Writes the five settings; empty, or the text that says they could not be saved.
    QString SaveSettings();
    // Writes the settings each time one of them changes, once the stored ones are shown: a program
    // ended from the Task Manager closes no window. A failure is told in the traffic log; the
    // window's closing tells it again in a box.
    void StoreChangedSettings();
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

    // ---- The line's views (FMainLink.cpp) -------------------------------------------------------
    void ButtonClearSendQueueClick();
    void ButtonClearLogClick();
    void CheckBoxErrorFlagClick();

private:
    // Shows the line's state and traffic log in the "Config" page's controls, and keeps the log
    // on disk.
    void ShowLine();
    void ShowLogLine(const QString& line, const TLogNoise& noise);
    // A line of the window's own about the line (the log file, the settings, the run journal) in
    // the traffic log and the day's log, wherever the line's traffic is kept.
    void LogNotice(const QString& text);
    // A line of the traffic log in the window only, newest first, the log kept to its length.
    void ShowTrafficLine(const QString& line);
    // A line of the window's own line: in the window, and in the day's log unless the line's
    // owner keeps it there; while that is not known yet (the port opening), it waits.
    void ShowOwnLogLine(const QString& line, const TLogNoise& noise);
    QList<QPair<QString, TLogNoise>> PendingLogLines;
    // The port has opened or failed to: the lines that waited go to the day's log, or not.
    void KeepPendingLogLines();


public:
    // ---- Answers (FMainDecoder.cpp) -------------------------------------------------------------
    // Shows the answers the line reads in the controls they belong to.
    void ShowAnswers();
    void ShowSourceRecord(quint8 dat1, quint8 dat2, quint8 dat3, quint8 dat4);
    void ShowColourValue(quint8 valueId, int percent);
    void ShowBlock(const QByteArray& block);
    void SetReportedSource(int n);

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
    // Asks the desk for the command of the button Sender for the projector: a key, a switch,
    // "Read Values", or one of the block editor's.
    void QueueButtonCommand(QObject* Sender, int projector);
    // The block editor's branches of QueueButtonCommand: Read Source, Source 3, Source 93 or
    // Read Block, and nothing for any other sender.
    void QueueBlockButtonFrames(QObject* Sender, int projector);
    // MemoBlock from and to a block file; false, with the system's reason, when that fails.
    bool LoadBlockFile(const QString& fileName, QString& reason);
    bool SaveBlockFile(const QString& fileName, QString& reason);
    // Dat1 to Dat4 of the block commands: the first two characters of EditDat1..EditDat4 as hex.
    std::array<quint8, 4> SourceParameters() const;

public:
    // ---- Block sequencer (FMainSequencer.cpp) ---------------------------------------------------
    void ButtonReadAllClick();
    void ButtonWriteAllClick();
    void ButtonStopPrgClick();
    void SetSeqRunning(bool value);
    void SeqLog(const QString& text);
    // One tick of the run in hand (TBlockRun::Tick).
    void TimerBlocksTimer();

private:
    // A block program that does not start says why in its log; the error box follows, except
    // for an unattended compare, which closes the program instead. Returns true.
    bool RefuseToStart(int mode, const QString& text);
    bool RefuseEmptyRange(int mode); // true, refused, when the range holds no projector
    // True, refused, when the directory field named field holds no directory.
    bool RefuseEmptyDirectory(int mode, const QString& directory, const QString& field);
    // A read run makes its block directory first (made: it did); true, refused, when that cannot
    // be done.
    bool RefuseMissingReadDirectory(bool& made);
    // Makes the desk start the run of the mode over the range with the block directory, in place
    // of the last one; a run still in progress gives way.
    void StartRun(int mode);
    // Shows what the desk's block programs report, from the window's creation on.
    void FollowBlockPrograms();
    bool RunInProgress() const;
    // The program of the mode that is starting, over the block directory: "write all sources",
    // or "fast setup 3.1" while a block set starts it.
    TBlockProgram ProgramOf(int mode) const;
    // "write all sources, at projector 3 source 93": the run in progress and where it stands.
    QString RunInProgressWords() const;
    // A run started from the command line is never replaced: a start named name is refused, with
    // a line in the log. True, refused, while such a run is in progress.
    bool RefusedBesideUnattendedRun(const QString& name);
    // Asks the operator whether the run in progress may stop for the start named name, once per
    // start; true when it may.
    bool MayReplaceRun(const QString& name);
    // The operator agreed that the run in progress gives way to the start in hand; each start
    // forgets it when it returns.
    bool RunMayGiveWay = false;
    // Shows the end of the run in hand: the report in a box, or the program closes.
    void ShowRunEnd(const TBlockProgramEnd& end);
    // The run that the command line started, or the last one started after it, has ended in this
    // way: the closing line's words. Only the first outcome of a run counts.
    void NoteRunOutcome(const QString& outcome);
    // After a start from the command line, the run of this mode that starts (or is refused) is
    // the one that the closing line and the exit status describe.
    void DescribeRun(int mode);
    // Closing the window while a block program writes asks first, unless the run is unattended.
    bool MayCloseDuringRun();
    bool CloseUnasked = false; // set by CloseWithoutQuestion for its close
    // A run still in progress when the window closes says so in its log.
    void NoteInterruptedRun();
    // The journal of the runs, when the window keeps one (Options.runJournal): a journal left by
    // a run that was cut short is told at once in the logs, and in a box, or on standard error
    // for a start from the command line, once the startup tick has looked at the command line.
    QString CutShortRun;
    void KeepRunJournal();
    void ShowCutShortRun();

public:
    // ---- Compare all sources (FMainCompare.cpp) -------------------------------------------------
    void ButtonCompareAllClick();

    // ---- Fast setup and unattended mode (FMainFastSetup.cpp) ------------------------------------
    void ButtonV3Click();
    void ButtonV2Click();
    void StartFastSetup(const QString& directory);
    void TimerStartupTimer();
    // A run of mode with the block set of version (3.1 or 2.32) in directory: the fast setup
    // (a write run), or the compare with the set of the command line's /C3 and /C2.
    void StartSetRun(int mode, const QString& version, const QString& directory);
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
    void ScanProjectors1Click();
    // Starts a scan of addresses 1..16; false, after an error box, while a block program runs.
    bool StartScan();
    // Ends the scan once the address in hand is done with, so that no late answer is left behind.
    void CancelScan();
    // The scan's tick, one per send tick period.
    void TimerScanTimer();
    // A block program does not start while the line is scanned, or while a program the window
    // serves runs one on its line: true, after an error box, then.
    bool RefusedWhileLineBusy();
    static QString ServedRunRefusal(const QString& served);

public:
    // ---- The line's owner (FMainOwner.cpp) ----------------------------------------------------
    // The window's port: the line taken for the window while it is open, or the line through the
    // program that holds it; null for a port that the options gave.
    TOwnedLinePort* OwnedPort = nullptr;
    // While the window holds its line: the other programs' requests run on it; null otherwise.
    TLineService* Service = nullptr;
    void FollowLineOwner();
    // Who holds the window's line, on the "Config" page beside "Clear Sendqueue".
    void ShowLineOwner();
    QLabel* LabelLineOwner = nullptr;
    void ServeLine(const QString& line);
    void StopServing();
    // Whether another program holds the line of the window's port now.
    bool LineHeldByAnother() const;
    // A block program or scan of a program the window serves, in words; empty while none.
    QString ServedRunning() const;
    // What the window itself runs on its line (a block program, the scan), for the programs it
    // serves; empty while nothing.
    QString OwnRunning() const;

    // ---- The network faces (FMainRemote.cpp) ---------------------------------------------------
    // The window's desk as the faces ask it, on the window's line through its service while the
    // window holds its line; and the window's own faces over it.
    std::unique_ptr<TRemoteDeskHost> RemoteDesk;
    std::unique_ptr<TWindowFaces> OwnFaces;
    // The remote page and PJLink that "Remote access..." shows: the window's own, or others (a
    // test's); null disables the menu item.
    TWindowFaces* NetworkFaces = nullptr;
    void SetNetworkFaces(TWindowFaces* faces);
    // Tells the faces whether the window holds its line, and who does when another program
    // does.
    void TellFacesWhoHoldsTheLine();
    // Opens the window's port when one of its faces is switched on and no program holds the
    // line: the faces serve once the window holds it.
    void TakeLineForFaces();
    // Whether a face of the window was switched on when last looked at.
    bool FacesServed = false;
    // The desk's values as the window has them now: the port, the range and the block sets.
    TDeskSettings DeskSettingsNow() const;
    // Menu "Tools", "Remote access...": shows the dialog, made at the first call.
    void RemoteAccess1Click();
    TRemoteAccessDialog* RemoteAccessDialog = nullptr;

    // ---- Logs on disk (FMainLogFile.cpp) -------------------------------------------------------
    // The day's log file; null when the window keeps no log on disk.
    TDailyLogFile* LogFile = nullptr;
    // The traffic log on its way to the file, its noise summed up; null with the file.
    TLineLogDigest* LinkLog = nullptr;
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
    QAction* RemoteAccess1 = nullptr;   // "Tools", "Remote access..."
    QMenu* View1 = nullptr;             // "View": "Normal", "Dark", "Night"
    QActionGroup* ViewChoices = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet4 = nullptr; // "Fast Setup"
    QWidget* TabSheet1 = nullptr; // "Config"
    QWidget* TabSheet2 = nullptr; // "RCU"
    QWidget* TabSheet3 = nullptr; // "Blocks"

    // Timers (the send tick is the line's).
    QTimer* TimerBlocks = nullptr;
    QTimer* TimerStartup = nullptr;
    QTimer* TimerScan = nullptr;
    TScanDialog* ScanDialog = nullptr; // made at the first "Scan projectors..."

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
    void BuildRemoteAccess();  // FMainRemote.cpp: its item of the menu "Tools"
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
    // The block set of the fast setup or compare with a set that is starting a run.
    QString NextSetVersion;
    // Empties the event monitor and puts the heading of a fast setup on it, with an empty line
    // above.
    void StartEventMonitor(const QString& heading);
    // Puts a line on top of the event monitor.
    void FastSetupLog(const QString& line);

    TFormMainOptions Options;
};
