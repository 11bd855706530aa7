// Scan of the line (menu "Tools", "Scan projectors..."): which addresses answer, and with which
// source. The scan is the desk's (Desk.h): the window asks it to start or cancel, and its dialog
// shows what the desk reports. The scan never runs alongside a block program.

#include "Desk.h"
#include "FMain.h"
#include "ScanDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QTimer>

void TFormMain::BuildScan()
{
    ScanProjectors1 = Tools1->addAction(QStringLiteral("S&can projectors..."));
    connect(ScanProjectors1, &QAction::triggered, this, &TFormMain::ScanProjectors1Click);
    TimerScan = Desk->ScanTimer();
    connect(CheckBoxErrorFlag, &QCheckBox::clicked, Desk.get(), &TDesk::KeepScanErrorFlag);
}

void TFormMain::ScanProjectors1Click()
{
    if (!ScanDialog)
        ScanDialog = new TScanDialog(this);
    // Opened again, the dialog shows the last scan's result; "Scan again" asks the line anew.
    const bool scanned = Desk->ScanRun() || Desk->LastScan().Report.end != TScanReport::End::None;
    if (!scanned && !StartScan())
        return;
    ScanDialog->show();
    ScanDialog->raise();
    ScanDialog->activateWindow();
}

bool TFormMain::StartScan()
{
    QString refusal = Desk->ScanRefusal();
    if (const QString served = ServedRunning(); refusal.isEmpty() && !served.isEmpty())
        refusal = ServedRunRefusal(served);
    if (!refusal.isEmpty() && !Desk->ScanRun()) {
        Options.message(TMessageKind::Error, refusal);
        return false;
    }
    return Desk->StartScan();
}

QString TFormMain::ServedRunRefusal(const QString& served)
{
    return QStringLiteral("The line is busy: %1. Start again once that has ended.")
        .arg(served);
}

void TFormMain::CancelScan()
{
    Desk->CancelScan();
}

bool TFormMain::RefusedWhileLineBusy()
{
    QString refusal = Desk->BlockProgramRefusalWhileScanning();
    if (const QString served = ServedRunning(); refusal.isEmpty() && !served.isEmpty())
        refusal = ServedRunRefusal(served);
    if (refusal.isEmpty())
        return false;
    Options.message(TMessageKind::Error, refusal);
    return true;
}

void TFormMain::TimerScanTimer()
{
    Desk->TickScan();
}
