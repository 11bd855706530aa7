// The "Fast Setup" page, the look at the command line and unattended runs.
//
// Fast setup points the block directory at one of the two configured block sets and starts the
// sequencer's write run. Started with the single argument "/V3" or "/V2", the program does the
// same without asking and closes itself when every projector was updated.

#include "FMain.h"

#include "BrowseEdit.h"
#include "LineView.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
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

// Empties the event monitor and puts the heading of a fast setup on it, with an empty line above.
void StartEventMonitor(QPlainTextEdit* monitor, const QString& heading)
{
    monitor->clear();
    LineView::InsertFirst(monitor, heading);
    LineView::InsertFirst(monitor, QString());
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

void TFormMain::ButtonV3Click()
{
    const QString directory = EditPath31->Path();
    StartEventMonitor(MemoLogFast, QStringLiteral("SSwitching Projectors to Version 3.1"));
    StartFastSetup(directory);
}

void TFormMain::ButtonV2Click()
{
    const QString directory = EditPath232->Path();
    StartEventMonitor(MemoLogFast, QStringLiteral("Switching Projectors to Version 2.32"));
    StartFastSetup(directory);
}

void TFormMain::StartFastSetup(const QString& directory)
{
    EditBlockDir->SetPath(directory);
    ProgressBar1->setValue(0);
    LineView::InsertFirst(MemoLogFast,
                          QStringLiteral("Writing all Blocks from ") + EditBlockDir->Path());
    ButtonWriteAllClick();
}

void TFormMain::TimerStartupTimer()
{
    TimerStartup->stop();
    if (Options.arguments.size() != 1)
        return;
    // Two independent tests, as the switch may start at most one of them.
    if (UpperCaseLetters(Options.arguments.first()) == u"/V2") {
        CommandLineSetupPending = true;
        SetUnattended(true);
        ButtonV2Click();
    }
    if (UpperCaseLetters(Options.arguments.first()) == u"/V3") {
        CommandLineSetupPending = true;
        SetUnattended(true);
        ButtonV3Click();
    }
}

int TFormMain::ExitStatus() const
{
    return CommandLineSetupPending ? 1 : 0;
}
