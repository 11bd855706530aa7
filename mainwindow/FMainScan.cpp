// Scan of the line (menu "Tools", "Scan projectors..."): which addresses answer, and with which
// source. The scan itself is a run of the engine (ScanRun.h); the window makes one run per scan,
// ticks it with TimerScan, shows what it reports in the dialog and drops it when it has ended,
// keeping its report. The scan never runs alongside a block program.

#include "FMain.h"
#include "Line.h"
#include "ScanDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QTimer>

void TFormMain::BuildScan()
{
    ScanProjectors1 = Tools1->addAction(QStringLiteral("S&can projectors..."));
    connect(ScanProjectors1, &QAction::triggered, this, &TFormMain::ScanProjectors1Click);
    TimerScan = new QTimer(this);
    TimerScan->setInterval(Options.sendIntervalMs);
    connect(TimerScan, &QTimer::timeout, this, &TFormMain::TimerScanTimer);
    connect(CheckBoxErrorFlag, &QCheckBox::clicked, this, [this] {
        if (ScanRun)
            ScanRun->KeepErrorFlag();
    });
}

void TFormMain::ScanProjectors1Click()
{
    if (!ScanDialog)
        ScanDialog = new TScanDialog(this);
    // Opened again, the dialog shows the last scan's result; "Scan again" asks the line anew.
    const bool scanned = ScanRun || LastScan.end != TScanReport::End::None;
    if (!scanned && !StartScan())
        return;
    ScanDialog->show();
    ScanDialog->raise();
    ScanDialog->activateWindow();
}

bool TFormMain::StartScan()
{
    if (ScanRun)
        return false;
    if (TimerBlocks->isActive()) {
        Options.message(TMessageKind::Error,
                        QStringLiteral("The projectors can not be scanned while a block program "
                                       "runs. Scan them when it has ended."));
        return false;
    }
    ScanRun = std::make_unique<TScanRun>(*Line);
    connect(ScanRun.get(), &TScanRun::Changed, this, &TFormMain::ScanChanged);
    connect(ScanRun.get(), &TScanRun::Ended, this, &TFormMain::ScanEnded);
    TimerScan->start();
    // The run may end here already, when its first question finds no port.
    ScanRun->Start();
    return true;
}

void TFormMain::CancelScan()
{
    if (ScanRun)
        ScanRun->Cancel();
}

bool TFormMain::RefusedWhileScanning()
{
    if (!ScanRun)
        return false;
    Options.message(TMessageKind::Error,
                    QStringLiteral("A block program can not start while the projectors are "
                                   "scanned. Start it when the scan has ended."));
    return true;
}

void TFormMain::TimerScanTimer()
{
    if (ScanRun)
        ScanRun->Tick();
}

void TFormMain::ScanEnded(const TScanReport& report)
{
    TimerScan->stop();
    LastScan = report;
    // The run reported its end from its own call: it goes once that has returned, and with the
    // window at the latest.
    TScanRun* ended = ScanRun.release();
    ended->setParent(this);
    ended->deleteLater();
    emit ScanChanged();
}
