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

#include "FormMainOptions.h"

#include <array>
#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

class CommPortDriver;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSettings;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;
class TBrowseEdit;
class TRadioGroup;
class TRepeatButton;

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
    QSettings* Settings = nullptr;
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
    void FormDestroy();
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
    void CommPortDriver1ReceiveData(const QByteArray& chunk);
    void CommPortDriver1DeviceLost(const QString& reason);
    void ButtonClearSendQueueClick();
    void ButtonClearLogClick();
    void CheckBoxErrorFlagClick();

signals:
    // The acknowledgement step took an ACK (acknowledged) or a NAK for frame n.
    void FrameAnswered(int n, bool acknowledged);

public:
    // ---- Answer decoder (FMainDecoder.cpp) ------------------------------------------------------
    bool DecodeRecord();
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
    bool RefuseEmptyRange(); // true, with an error box, when the range holds no projector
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

public:
    // ---- Fast setup and unattended mode (FMainFastSetup.cpp) ------------------------------------
    void ButtonV3Click();
    void ButtonV2Click();
    void StartFastSetup(const QString& directory);
    void TimerStartupTimer();
    // The program's exit status: 1 while a fast setup started from the command line has not ended
    // in success (aborted, halted, or the window closed before its end), else 0, so that whoever
    // started the program unattended learns that the projectors were not all updated.
    int ExitStatus() const;

    // ---- Controls
    // --------------------------------------------------------------------------------- Menu and
    // pages.
    QAction* Exit1 = nullptr;
    // The operator's tools beside the pages; disabled like "Help" while unattended.
    QMenu* Tools1 = nullptr;
    QAction* SerialPorts1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* About1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet4 = nullptr; // "Fast Setup"
    QWidget* TabSheet1 = nullptr; // "Config"
    QWidget* TabSheet2 = nullptr; // "RCU"
    QWidget* TabSheet3 = nullptr; // "Blocks"

    // Timers.
    QTimer* TimerSend = nullptr;
    QTimer* TimerBlocks = nullptr;
    QTimer* TimerStartup = nullptr;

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

private:
    // Page builders, each in the file of its concern.
    void BuildConfigPage();    // FMainWindow.cpp
    void BuildRcuPage();       // FMainRcu.cpp
    void BuildBlocksPage();    // FMainBlocks.cpp
    void BuildFastSetupPage(); // FMainFastSetup.cpp

    // Set by the command line's fast setup; cleared when a write run ends with every block
    // accepted.
    bool CommandLineSetupPending = false;
    TFormMainOptions Options;
};
