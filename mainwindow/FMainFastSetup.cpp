// The "Fast Setup" page, the look at the command line and unattended runs.
//
// Fast setup points the block directory at one of the two configured block sets and starts the
// sequencer's write run. Started with the single argument "/V3" or "/V2", the program does the
// same without asking and closes itself when every projector was updated. Started with "/C3" or
// "/C2", it compares the projectors' blocks with the set instead, writing nothing, and closes
// itself at the end of the compare run.

#include "FMain.h"

#include "BlockRun.h"
#include "BrowseEdit.h"
#include "DeskBlockProgram.h"
#include "DeskSettings.h"
#include "LineView.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

namespace
{

// The argument with the letters a to z turned to upper case and every other character kept.
QString UpperCaseLetters(const QString& argument)
{
    QString result = argument;
    for (QChar& c : result) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return result;
}

// The versions of the two block sets, the buttons' and the switches'.
const QString Version31 = QLatin1String(BlockSets[0].Version);
const QString Version232 = QLatin1String(BlockSets[1].Version);

// The caption of the fast setup directory field of a version.
QString SetDirField(const QString& version)
{
    return "Fast setup directory for block files version " + version;
}

} // namespace

void TFormMain::BuildFastSetupPage()
{
    QWidget* page = TabSheet4;

    ButtonV3 = new QPushButton(QStringLiteral("Set projectors to digistar version &3.1"), page);
    ButtonV3->setGeometry(8, 8, 209, 25);
    connect(ButtonV3, &QPushButton::clicked, this, &TFormMain::ButtonV3Click);

    ButtonV2 = new QPushButton(QStringLiteral("Set projectors to digistar version &2.32"), page);
    ButtonV2->setGeometry(264, 8, 209, 25);
    connect(ButtonV2, &QPushButton::clicked, this, &TFormMain::ButtonV2Click);

    ProgressBar1 = new QProgressBar(page);
    ProgressBar1->setGeometry(8, 48, 465, 16);
    ProgressBar1->setRange(0, 140);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    PlaceLabel(page, QStringLiteral("Event monitor"), 8, 72);

    MemoLogFast = LineView::NewView(page, {8, 88, 465, 425}, LineView::Wrap::None);
}

void TFormMain::StartEventMonitor(const QString& heading)
{
    MemoLogFast->clear();
    FastSetupLog(heading);
    FastSetupLog(QString());
}

void TFormMain::FastSetupLog(const QString& line)
{
    LineView::InsertFirst(MemoLogFast, line);
    LogToDisk(QStringLiteral("fast setup"), line);
}

void TFormMain::ButtonV3Click()
{
    StartSetRun(TBlockRun::WriteRun, Version31, EditPath31->Path());
}

void TFormMain::ButtonV2Click()
{
    StartSetRun(TBlockRun::WriteRun, Version232, EditPath232->Path());
}

void TFormMain::StartSetRun(int mode, const QString& version, const QString& directory)
{
    const bool write = mode == TBlockRun::WriteRun;
    NextSetVersion = version;
    const auto forget = qScopeGuard([this] {
        NextSetVersion.clear();
        RunMayGiveWay = false;
    });
    const QString name = BlockSetProgramName(mode, version);
    // Before anything changes: a start that is refused, or that the operator declines while a run
    // is in progress, leaves the event monitor and the block directory as they were.
    if (RefusedWhileLineBusy() || RefusedBesideUnattendedRun(name) ||
        RefuseEmptyDirectory(mode, directory, SetDirField(version)) ||
        (RunInProgress() && !MayReplaceRun(name)))
        return;
    if (write) {
        StartEventMonitor(version == Version31 ? "SSwitching Projectors to Version " + version
                                               : "Switching Projectors to Version " + version);
        StartFastSetup(directory);
        return;
    }
    StartEventMonitor("Comparing Projectors with Version " + version);
    EditBlockDir->SetPath(directory);
    ProgressBar1->setValue(0);
    FastSetupLog(ProgramOf(mode).Heading);
    ButtonCompareAllClick();
}

void TFormMain::StartFastSetup(const QString& directory)
{
    EditBlockDir->SetPath(directory);
    ProgressBar1->setValue(0);
    FastSetupLog(ProgramOf(TBlockRun::WriteRun).Heading);
    ButtonWriteAllClick();
}

void TFormMain::TimerStartupTimer()
{
    TimerStartup->stop();
    // Once a run of the command line has started, which decides whether a box may wait.
    const auto tell = qScopeGuard([this] { ShowCutShortRun(); });
    if (Options.arguments.size() != 1)
        return;
    // Independent tests, as the switch may start at most one of them.
    const QString argument = UpperCaseLetters(Options.arguments.first());
    if (argument == u"/V2") {
        CommandLineRun = BlockSetProgramName(TBlockRun::WriteRun, Version232);
        CommandLineSetupPending = true;
        SetUnattended(true);
        ButtonV2Click();
    }
    if (argument == u"/V3") {
        CommandLineRun = BlockSetProgramName(TBlockRun::WriteRun, Version31);
        CommandLineSetupPending = true;
        SetUnattended(true);
        ButtonV3Click();
    }
    if (argument == u"/C2") {
        CommandLineRun = BlockSetProgramName(TBlockRun::CompareRun, Version232);
        CommandLineSetupPending = true;
        SetUnattended(true);
        StartSetRun(TBlockRun::CompareRun, Version232, EditPath232->Path());
    }
    if (argument == u"/C3") {
        CommandLineRun = BlockSetProgramName(TBlockRun::CompareRun, Version31);
        CommandLineSetupPending = true;
        SetUnattended(true);
        StartSetRun(TBlockRun::CompareRun, Version31, EditPath31->Path());
    }
}

int TFormMain::ExitStatus() const
{
    return CommandLineSetupPending ? 1 : 0;
}

QString TFormMain::ClosingLine() const
{
    if (CommandLineRun.isEmpty())
        return QString();
    QString outcome = RunOutcome;
    if (outcome.isEmpty() && !Run)
        outcome = QStringLiteral("did not start");
    else if (outcome.isEmpty())
        outcome = "stopped " + Run->Where() + ": the window was closed first";
    return QStringLiteral("quorvane: ") + CommandLineRun + QChar(' ') + outcome;
}
