// The window and the owner of its line. While the window's port is open it holds the line, and
// the other programs of the user (quorvanectl, a cron job's, a script's) run their requests on it
// through the window, beside the operator's own frames. When another program holds the line
// (`quorvanectl serve` on a rack computer), the window works through it: its frames go out on the
// owner's line, and its traffic log shows the owner's, which names each frame's program.

#include "FMain.h"
#include "DailyLogFile.h"
#include "Desk.h"
#include "Line.h"
#include "LineIdentity.h"
#include "LineLock.h"
#include "LineService.h"
#include "LineView.h"
#include "OwnedLinePort.h"
#include "ScanRun.h"
#include "StoredPortSettings.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>

void TFormMain::FollowLineOwner()
{
    if (!OwnedPort)
        return;
    connect(OwnedPort, &TOwnedLinePort::LineTaken, this, &TFormMain::ServeLine);
    connect(OwnedPort, &TOwnedLinePort::LineReleased, this, &TFormMain::StopServing);
    // The owner keeps its traffic log in the day's log itself.
    connect(OwnedPort, &TOwnedLinePort::OwnerLogLine, this, &TFormMain::ShowTrafficLine);
    connect(OwnedPort, &TOwnedLinePort::HoldingChanged, this, &TFormMain::ShowLineOwner);
    // Through the owner, the owner knows what the window runs, so that it starts no block
    // program or scan of another program meanwhile.
    // Once the start or end in hand is over, the desk tells what runs.
    const auto tellOwner = [this] {
        QMetaObject::invokeMethod(
            this, [this] { OwnedPort->TellRunning(OwnRunning()); }, Qt::QueuedConnection);
    };
    connect(&Desk->BlockPrograms(), &TDeskBlockPrograms::Started, this, tellOwner);
    connect(&Desk->BlockPrograms(), &TDeskBlockPrograms::Ended, this, tellOwner);
    connect(Desk.get(), &TDesk::ScanChanged, this, tellOwner);
    connect(OwnedPort, &TOwnedLinePort::Opened, this, tellOwner);
}

void TFormMain::ShowLineOwner()
{
    KeepPendingLogLines();
    QString text;
    if (OwnedPort->ThroughOwner() && OwnedPort->IsOpen())
        text = QStringLiteral("Line %1").arg(OwnedPort->OpenDeviceName());
    else if (!OwnedPort->Line().isEmpty() && OwnedPort->IsOpen())
        text = QStringLiteral("Line %1, held by this window: quorvanectl's requests run here.")
                   .arg(OwnedPort->Line());
    LabelLineOwner->setText(text);
    TellFacesWhoHoldsTheLine();
}

void TFormMain::ServeLine(const QString& line)
{
    StopServing();
    Service = new TLineService(*Line, Options.sendIntervalMs, Options.runJournal,
                               {QStringLiteral("quorvane"), QCoreApplication::applicationPid(),
                                QDateTime::currentDateTime(), line},
                               this);
    Service->SetOwnerRunning([this] { return OwnRunning(); });
    connect(Service, &TLineService::Logged, this, [this](const QString& text) {
        if (LogFile)
            LogFile->Append(text);
    });
    if (QString why; !Service->Listen(TLineLock::SocketName(line), &why))
        LogNotice(QStringLiteral("SERVE: other programs cannot reach the line: ") + why);
    else
        OwnedPort->SetServes(true);
    TellFacesWhoHoldsTheLine();
}

void TFormMain::StopServing()
{
    if (!Service)
        return;
    TLineService* service = std::exchange(Service, nullptr);
    TellFacesWhoHoldsTheLine();
    // The runs of the programs served end with the line: the port is closed.
    const QString why = QStringLiteral("the window let go of the line");
    service->Close(why);
    service->StopRuns(why);
    if (service->RunsUnderWay() == 0)
        service->deleteLater();
    else
        connect(service, &TLineService::AllEnded, service, &QObject::deleteLater);
}

bool TFormMain::LineHeldByAnother() const
{
    if (!OwnedPort)
        return false;
    const QString line = LineIdentity(ReadPortSettings(*Settings).DeviceName(Line->ChosenPort()));
    return TLineLock(line).Holder().has_value();
}

QString TFormMain::ServedRunning() const
{
    if (OwnedPort && OwnedPort->ThroughOwner())
        return OwnedPort->OwnerBusy();
    return Service ? Service->ServedRunning() : QString();
}

QString TFormMain::OwnRunning() const
{
    if (RunInProgress())
        return RunInProgressWords();
    if (Desk->ScanRun())
        return QStringLiteral("the scan");
    return QString();
}
