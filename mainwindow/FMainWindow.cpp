// Creation, menu, page control, the "Config" page, settings and projector selection.

#include "BlockRun.h"
#include "FMain.h"
#include "RemoteDeskHost.h"
#include "WindowFaces.h"
#include "Line.h"

#include "BrowseEdit.h"
#include "CommPortDriver.h"
#include "LineService.h"
#include "OwnedLinePort.h"
#include "ControlTag.h"
#include "DailyLogFile.h"
#include "Desk.h"
#include "DeskSettings.h"
#include "LineView.h"
#include "RadioGroup.h"
#include "SerialPortsDialog.h"
#include "SettingsStore.h"
#include "StoredPortSettings.h"
#include "UBarco.h"
#include "ViewFileDialog.h"

#include <cstdio>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <utility>

namespace
{

void InstallStandardBoxes(TFormMainOptions& options, QWidget* window)
{
    if (!options.confirm) {
        options.confirm = [window](const QString& text) {
            return QMessageBox::question(window, QString(), text,
                                         QMessageBox::Yes | QMessageBox::Cancel) ==
                   QMessageBox::Yes;
        };
    }
    if (!options.message) {
        options.message = [window](TMessageKind kind, const QString& text) {
            if (kind == TMessageKind::Error)
                QMessageBox::critical(window, QString(), text);
            else
                QMessageBox::information(window, QString(), text);
        };
    }
    if (!options.printError) {
        options.printError = [](const QString& line) {
            std::fputs((line + '\n').toLocal8Bit().constData(), stderr);
            std::fflush(stderr);
        };
    }
    const QString filter = QStringLiteral("Textfile (*.txt)");
    const QString suffix = QStringLiteral("txt");
    if (!options.listSerialDevices)
        options.listSerialDevices = AvailableSerialDevices;
    if (!options.showSerialPorts)
        options.showSerialPorts = [](TSerialPortsDialog& dialog) { dialog.exec(); };
    if (!options.chooseOpenFile) {
        options.chooseOpenFile = [window, filter, suffix](const QString& folder) {
            QFileDialog dialog(window, QStringLiteral("Load block file"),
                               TBrowseEdit::DialogFolder(folder), filter);
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setDefaultSuffix(suffix);
            return ChooseInFileDialog(dialog);
        };
    }
    if (!options.chooseSaveFile) {
        options.chooseSaveFile = [window, filter, suffix](const QString& folder) {
            QFileDialog dialog(window, QStringLiteral("Save block file"),
                               TBrowseEdit::DialogFolder(folder), filter);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setDefaultSuffix(suffix);
            return ChooseInFileDialog(dialog);
        };
    }
}

QStringList NumberedEntries(const QString& prefix, int first, int last)
{
    QStringList entries;
    for (int n = first; n <= last; ++n)
        entries.append(prefix + QString::number(n));
    return entries;
}

// A drop-down list of the "Config" page's left column, showing all its entries when opened.
QComboBox* NewDropDownList(QWidget* page, int top, const QStringList& entries)
{
    auto* list = new QComboBox(page);
    list->setGeometry(0, top, 73, 21);
    list->addItems(entries);
    list->setMaxVisibleItems(int(entries.size()));
    return list;
}

// "MS Sans Serif" 8 point is not everywhere: the platform's sans font at the height it has at
// 96 dots per inch, condensed to about its width, so that every caption fits its place.
QFont WindowFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(11);
    font.setStretch(QFont::Condensed);
    return font;
}

} // namespace

TFormMainOptions::TFormMainOptions() = default;
TFormMainOptions::~TFormMainOptions() = default;
TFormMainOptions::TFormMainOptions(TFormMainOptions&&) noexcept = default;
TFormMainOptions& TFormMainOptions::operator=(TFormMainOptions&&) noexcept = default;

TFormMain::TFormMain(TFormMainOptions options, QWidget* parent)
    : QMainWindow(parent), Options(std::move(options))
{
    InstallStandardBoxes(Options, this);

    setWindowTitle(QStringLiteral("Quorvane 708"));
    setFont(WindowFont());
    RestoreWindowPlace();

    Exit1 = menuBar()->addAction(QStringLiteral("E&xit"));
    connect(Exit1, &QAction::triggered, this, &TFormMain::Exit1Click);
    Tools1 = menuBar()->addMenu(QStringLiteral("&Tools"));
    SerialPorts1 = Tools1->addAction(QStringLiteral("&Serial ports..."));
    connect(SerialPorts1, &QAction::triggered, this, &TFormMain::SerialPorts1Click);
    Help1 = menuBar()->addMenu(QStringLiteral("&Help"));
    About1 = Help1->addAction(QStringLiteral("&About"));
    connect(About1, &QAction::triggered, this, &TFormMain::About1Click);
    OpenLogFolder1 = Help1->addAction(QStringLiteral("&Open log folder"));
    connect(OpenLogFolder1, &QAction::triggered, this, &TFormMain::OpenLogFolder1Click);
    BuildViewMenu();

    PageControl1 = new QTabWidget(this);
    setCentralWidget(PageControl1);
    TabSheet4 = new QWidget;
    TabSheet1 = new QWidget;
    TabSheet2 = new QWidget;
    TabSheet3 = new QWidget;
    PageControl1->addTab(TabSheet4, QStringLiteral("Fast Setup"));
    PageControl1->addTab(TabSheet1, QStringLiteral("Config"));
    PageControl1->addTab(TabSheet2, QStringLiteral("RCU"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Blocks"));
    PageControl1->setCurrentWidget(TabSheet4);

    // The port reads the settings that the window keeps, at each opening; it takes the line for
    // the window, or reaches it through the program that holds it.
    if (!Options.port)
        OwnedPort = new TOwnedLinePort([this] { return ReadPortSettings(*Settings); },
                                       QStringLiteral("quorvane"),
                                       Options.receiveGatherMs > 0 ? Options.receiveGatherMs
                                                                   : ReceiveCoalescer::GatherMs);
    CommPortDriver* port = OwnedPort ? OwnedPort : Options.port.release();
    Line = new TLine(port, Options.sendIntervalMs, this);
    Desk = std::make_unique<TDesk>(*Line, Options.sendIntervalMs);
    Desk->SetRange(FirstProjector, LastProjector);

    BuildConfigPage();
    BuildRcuPage();
    BuildBlocksPage();
    BuildFastSetupPage();
    ShowLine();
    ShowAnswers();
    BuildScan();
    BuildRemoteAccess();
    BuildGrowingViews();

    FollowBlockPrograms();
    FollowLineOwner();
    TimerStartup = new QTimer(this);
    TimerStartup->setInterval(Options.startupIntervalMs);
    TimerStartup->setSingleShot(true);
    connect(TimerStartup, &QTimer::timeout, this, &TFormMain::TimerStartupTimer);

    CreateLogFile();
#ifndef QT_NO_SESSIONMANAGER
    // Windows ends a session without closing the windows: no close event comes then.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TFormMain::CommitSessionData);
#endif
    FormCreate();
    KeepRunJournal();
}

TFormMain::~TFormMain()
{
    // The faces go first, then the runs of the programs served, before the line they run on.
    OwnFaces.reset();
    RemoteDesk.reset();
    qDeleteAll(findChildren<TLineService*>(Qt::FindDirectChildrenOnly));
    Service = nullptr;
    CloseLogFile();
    if (Unattended)
        QApplication::restoreOverrideCursor();
}

QLabel* TFormMain::PlaceLabel(QWidget* parent, const QString& text, int left, int top)
{
    auto* label = new QLabel(text, parent);
    label->move(left, top);
    label->adjustSize();
    return label;
}

void TFormMain::BuildConfigPage()
{
    QWidget* page = TabSheet1;

    PlaceLabel(page, QStringLiteral("COM-Port"), 0, 0);
    ComboBoxComPort = NewDropDownList(page, 16,
                                      QStringList{QStringLiteral("NONE")} +
                                          NumberedEntries("COM", 1, HighestPortNumber));
    connect(ComboBoxComPort, &QComboBox::currentIndexChanged, this,
            &TFormMain::ComboBoxComPortChange);

    const QStringList addresses =
        NumberedEntries("Addr=", UBarco::LowestAddress, UBarco::HighestAddress);
    PlaceLabel(page, QStringLiteral("First Projector"), 0, 40);
    ComboBoxFirstVPR = NewDropDownList(page, 56, addresses);
    connect(ComboBoxFirstVPR, &QComboBox::currentIndexChanged, this,
            &TFormMain::ComboBoxFirstVPRChange);

    PlaceLabel(page, QStringLiteral("Last Projector"), 0, 80);
    ComboBoxLastVPR = NewDropDownList(page, 96, addresses);
    connect(ComboBoxLastVPR, &QComboBox::currentIndexChanged, this,
            &TFormMain::ComboBoxLastVPRChange);

    PlaceLabel(page, QStringLiteral("Sendqueue"), 88, 0);
    MemoSendQueue = LineView::NewView(page, {88, 16, 633, 145}, LineView::Wrap::None);

    ButtonClearSendQueue = new QPushButton(QStringLiteral("Clear Sendqueue"), page);
    ButtonClearSendQueue->setGeometry(88, 168, 121, 25);
    connect(ButtonClearSendQueue, &QPushButton::clicked, this,
            &TFormMain::ButtonClearSendQueueClick);
    LabelLineOwner = new QLabel(page);
    LabelLineOwner->setGeometry(220, 172, 501, 17);

    PlaceLabel(page, QStringLiteral("Log"), 0, 192);
    PlaceLabel(page, QStringLiteral("awaiting Answers:"), 0, 208);
    Labelaswercount = PlaceLabel(page, QStringLiteral("0"), 88, 208);
    PlaceLabel(page, QStringLiteral("Timeoutcounter:"), 120, 208);
    LabelTimeout = PlaceLabel(page, QStringLiteral("100"), 208, 208);

    CheckBoxErrorFlag = new QCheckBox(QStringLiteral("Error flag"), page);
    CheckBoxErrorFlag->setGeometry(248, 207, 73, 16);
    connect(CheckBoxErrorFlag, &QCheckBox::toggled, this, &TFormMain::CheckBoxErrorFlagClick);

    ButtonClearLog = new QPushButton(QStringLiteral("Clear log"), page);
    ButtonClearLog->setGeometry(328, 205, 81, 18);
    connect(ButtonClearLog, &QPushButton::clicked, this, &TFormMain::ButtonClearLogClick);

    MemoLog = LineView::NewView(page, {0, 224, 777, 321}, LineView::Wrap::Lines);
}

void TFormMain::FormCreate()
{
    SetUnattended(false);

    Line->DropHeldBytes();
    Line->GiveUpAnswer();

    Settings = OpenSettingsStore();

    const TDeskSettings stored = ReadDeskSettings(*Settings);
    SetComPortIndex(stored.ComPort);
    SetFirstProjector(stored.FirstProjector);
    SetLastProjector(stored.LastProjector);

    EditPath232->SetPath(stored.BlockDirVersion2);
    EditPath31->SetPath(stored.BlockDirVersion3);
    for (TBrowseEdit* field : {EditPath232, EditPath31})
        connect(field, &TBrowseEdit::PathChanged, this, &TFormMain::StoreChangedSettings);
    StoreChanges = true;

    SetCurrentProjector(FirstProjector);
    SetSeqRunning(false);
    TimerStartup->start();
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    // The operator's "Exit" and close box ask first while blocks are being written; a request to
    // end the program does not wait for an answer.
    if (!std::exchange(CloseUnasked, false) && !MayCloseDuringRun()) {
        event->ignore();
        return;
    }
    NoteInterruptedRun();
    // Written here and not when the window is destroyed: the event loop still runs, so that an
    // error box about them can show, and every way of closing comes here (the menu, the close
    // box, the end of an unattended run, a request to end the program).
    SaveWindowPlace();
    FormClose();
    QMainWindow::closeEvent(event);
}

void TFormMain::FormClose()
{
    const QString failure = SaveSettings();
    if (failure.isEmpty())
        return;
    LogNotice(failure);
    // An unattended run ends whatever happens: a box would wait for an operator who is not there.
    if (Unattended)
        Options.printError(QStringLiteral("quorvane: ") + failure);
    else
        Options.message(TMessageKind::Error, failure);
}

void TFormMain::CommitSessionData()
{
    if (const QString failure = SaveSettings(); !failure.isEmpty())
        LogNotice(failure);
    // The session's end may not give the log file's timer another turn.
    if (LogFile)
        LogFile->Flush();
}

TDeskSettings TFormMain::DeskSettingsNow() const
{
    TDeskSettings values;
    values.ComPort = Line->ChosenPort();
    values.FirstProjector = FirstProjector;
    values.LastProjector = LastProjector;
    values.BlockDirVersion2 = EditPath232->Path();
    values.BlockDirVersion3 = EditPath31->Path();
    return values;
}

QString TFormMain::SaveSettings()
{
    WriteDeskSettings(*Settings, DeskSettingsNow());
    Settings->sync();
    if (Settings->status() == QSettings::NoError)
        return QString();
    return QStringLiteral("The settings could not be saved to %1.")
        .arg(QDir::toNativeSeparators(Settings->fileName()));
}

void TFormMain::StoreChangedSettings()
{
    if (!StoreChanges)
        return;
    if (const QString failure = SaveSettings(); !failure.isEmpty())
        LogNotice(failure);
}

void TFormMain::SetComPortIndex(int n)
{
    // The next frame opens the port now chosen.
    Line->ChoosePort(n);
    UpdateTagged(ComboBoxComPort,
                 [&] { ComboBoxComPort->setCurrentIndex(n == 0 || IsPortNumber(n) ? n : -1); });
    StoreChangedSettings();
}

void TFormMain::SetFirstProjector(int n)
{
    FirstProjector = n;
    Desk->SetRange(FirstProjector, LastProjector);
    if (Run)
        Run->FirstProjector = FirstRangeAddress();
    UpdateTagged(ComboBoxFirstVPR, [&] {
        ComboBoxFirstVPR->setCurrentIndex(IsProjectorAddress(n) ? n - UBarco::LowestAddress : -1);
    });
    RebuildProjectorList();
    StoreChangedSettings();
}

void TFormMain::SetLastProjector(int n)
{
    LastProjector = n;
    Desk->SetRange(FirstProjector, LastProjector);
    // The run in hand ends at the range's end as it stands at each tick.
    if (Run)
        Run->LastProjector = LastRangeAddress();
    UpdateTagged(ComboBoxLastVPR, [&] {
        ComboBoxLastVPR->setCurrentIndex(IsProjectorAddress(n) ? n - UBarco::LowestAddress : -1);
    });
    RebuildProjectorList();
    StoreChangedSettings();
}

void TFormMain::SetCurrentProjector(int n)
{
    CurrentProjector = n;
    const qint64 entry = qint64(n) - FirstRangeAddress();
    UpdateTagged(RadioGroupProjector, [&] {
        RadioGroupProjector->SetItemIndex(
            entry >= 0 && entry < RadioGroupProjector->Count() ? int(entry) : -1);
    });
}

void TFormMain::ComboBoxComPortChange()
{
    if (IsTagged(ComboBoxComPort))
        return;
    SetComPortIndex(ComboBoxComPort->currentIndex());
}

void TFormMain::ComboBoxFirstVPRChange()
{
    if (IsTagged(ComboBoxFirstVPR))
        return;
    SetFirstProjector(ComboBoxFirstVPR->currentIndex() + UBarco::LowestAddress);
}

void TFormMain::ComboBoxLastVPRChange()
{
    if (IsTagged(ComboBoxLastVPR))
        return;
    SetLastProjector(ComboBoxLastVPR->currentIndex() + UBarco::LowestAddress);
}

void TFormMain::RadioGroupProjectorClick()
{
    if (IsTagged(RadioGroupProjector))
        return;
    SetCurrentProjector(RadioGroupProjector->ItemIndex() + FirstRangeAddress());
}

bool TFormMain::IsProjectorAddress(int n)
{
    return UBarco::IsAddress(n);
}

// The projector list, the commands to all and the block programs reach only the addresses that
// exist, so that a stored range reaching beyond them never yields more entries than there are.
int TFormMain::FirstRangeAddress() const
{
    return Desk->Addresses().First;
}

int TFormMain::LastRangeAddress() const
{
    return Desk->Addresses().Last;
}

void TFormMain::RebuildProjectorList()
{
    RadioGroupProjector->SetItems(
        NumberedEntries(QStringLiteral("Addr "), FirstRangeAddress(), LastRangeAddress()));
    SetCurrentProjector(CurrentProjector);
}

void TFormMain::SetUnattended(bool value)
{
    if (value != Unattended) {
        if (value)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    Unattended = value;
    Exit1->setEnabled(!value);
    Tools1->menuAction()->setEnabled(!value);
    Help1->menuAction()->setEnabled(!value);
    PageControl1->setEnabled(!value);
}

void TFormMain::Exit1Click()
{
    close();
}

void TFormMain::CloseWithoutQuestion()
{
    CloseUnasked = true;
    close();
}

void TFormMain::About1Click()
{
    if (Options.showAbout)
        Options.showAbout();
}

void TFormMain::SerialPorts1Click()
{
    TSerialPortsDialog dialog(*Settings, Line->Port(), Options.listSerialDevices, this);
    connect(&dialog, &TSerialPortsDialog::LinkDeviceReassigned, this, [this](int n) {
        Line->ReleasePort(QStringLiteral("COM%1 assigned to %2")
                              .arg(n)
                              .arg(ReadPortSettings(*Settings).DeviceName(n)));
    });
    Options.showSerialPorts(dialog);
}
