// The desk's scan: the run that asks addresses 1 to 16 which source they are on, ticked by the
// desk once per send tick period, and the words in which every face tells it.

#include "DeskScan.h"
#include "Desk.h"

#include "Line.h"

#include <QJsonObject>

namespace
{

// " The line is noisy: 12 bytes came that nobody asked for.", after the closing words; empty on a
// quiet line.
QString NoiseWords(const TScanReport& report)
{
    return report.strayBytes > 0
               ? QStringLiteral(" The line is noisy: %1 bytes came that nobody asked for.")
                     .arg(report.strayBytes)
               : QString();
}

// "scan finished: 3 of 16 addresses answered.", without the noise.
QString FinishedWords(const TScanReport& report)
{
    return report.Present() == 0 ? QStringLiteral("scan finished: no projector answered.")
                                 : QStringLiteral("scan finished: %1 of %2 addresses answered.")
                                       .arg(report.Present())
                                       .arg(TScanReport::AddressCount);
}

QString Capitalised(QString words)
{
    if (!words.isEmpty())
        words[0] = words[0].toUpper();
    return words;
}

} // namespace

QString ScanReplyName(TScanReply reply)
{
    switch (reply) {
    case TScanReply::Noise:
        return QStringLiteral("noise");
    case TScanReply::Refused:
        return QStringLiteral("refused");
    default:
        return ScanReplyWords(reply).replace(' ', '-');
    }
}

QString ScanReplyReason(TScanReply reply)
{
    switch (reply) {
    case TScanReply::NoAnswer:
        return QStringLiteral("no acknowledgement came");
    case TScanReply::Noise:
        return QStringLiteral("bytes came meanwhile that were no answer");
    case TScanReply::Refused:
        return QStringLiteral("the projector answered NAK");
    case TScanReply::NoRecord:
        return QStringLiteral("acknowledged, but no source record followed");
    case TScanReply::NotAsked:
    case TScanReply::Answered:
        break;
    }
    return QString();
}

QString ScanAddressLine(int addr, const TScanResult& result)
{
    return QStringLiteral("address %1: %2").arg(addr).arg(ScanReplyWords(result.reply)) +
           (result.reply == TScanReply::Answered ? QStringLiteral(", source %1").arg(result.source)
                                                 : QString());
}

QByteArray ScanAddressJson(int addr, const TScanResult& result)
{
    QJsonObject object{{QStringLiteral("command"), DeskCommandName(TDeskCommand::Scan)},
                       {QStringLiteral("projector"), addr},
                       {QStringLiteral("result"), ScanReplyName(result.reply)}};
    if (result.reply == TScanReply::Answered)
        object.insert(QStringLiteral("source"), result.source);
    else
        object.insert(QStringLiteral("reason"), ScanReplyReason(result.reply));
    return DeskJsonLine(object);
}

QString ScanProgressLine(const TLineScan& state)
{
    return QStringLiteral("scan: asking address %1 of %2")
        .arg(state.address)
        .arg(TScanReport::AddressCount);
}

QString ScanDialogProgress(const TLineScan& state)
{
    if (state.cancelling)
        return QStringLiteral("Cancelling after projector %1...").arg(state.address);
    return QStringLiteral("Asking projector %1 of %2...")
        .arg(state.address)
        .arg(TScanReport::AddressCount);
}

QString TScanEnd::Name() const
{
    switch (Report.end) {
    case TScanReport::End::None:
        return QStringLiteral("running");
    case TScanReport::End::Complete:
        return QStringLiteral("complete");
    case TScanReport::End::Cancelled:
        return QStringLiteral("cancelled");
    case TScanReport::End::PortClosed:
        return QStringLiteral("port-closed");
    }
    return QString();
}

QString TScanEnd::Words() const
{
    switch (Report.end) {
    case TScanReport::End::Complete:
        return FinishedWords(Report) + NoiseWords(Report);
    case TScanReport::End::PortClosed:
        return QStringLiteral("scan stopped: the port is not open") +
               (Trouble.isEmpty() ? QStringLiteral(".") : QStringLiteral(" (%1).").arg(Trouble)) +
               NoiseWords(Report);
    case TScanReport::End::Cancelled:
        if (!StopReason.isEmpty())
            return QStringLiteral("scan cancelled after %1 of %2 addresses: %3.")
                       .arg(Report.Done())
                       .arg(TScanReport::AddressCount)
                       .arg(StopReason) +
                   NoiseWords(Report);
        break;
    case TScanReport::End::None:
        break;
    }
    return QStringLiteral("scan %1.").arg(Name()) + NoiseWords(Report);
}

QString TScanEnd::DialogWords() const
{
    switch (Report.end) {
    case TScanReport::End::Complete:
        return Capitalised(FinishedWords(Report)) + NoiseWords(Report);
    case TScanReport::End::Cancelled:
        return QStringLiteral("Scan cancelled: %1 addresses asked, %2 answered.")
                   .arg(Report.Done())
                   .arg(Report.Present()) +
               NoiseWords(Report);
    case TScanReport::End::PortClosed:
        return QStringLiteral("Scan stopped: the port is not open. Choose it on the \"Config\" "
                              "page; the traffic log there tells what happened.");
    case TScanReport::End::None:
        break;
    }
    return QString();
}

TDeskClosing TScanEnd::Closing() const
{
    TDeskClosing closing;
    closing.Command = TDeskCommand::Scan;
    closing.Result = Name();
    closing.Succeeded = Report.end == TScanReport::End::Complete;
    closing.Outcome = Words();
    closing.Reason = Report.end == TScanReport::End::PortClosed
                         ? (Trouble.isEmpty() ? QStringLiteral("the port is not open") : Trouble)
                     : StopReason.isEmpty() ? closing.Result
                                            : StopReason;
    closing.Fields = {{QStringLiteral("answered"), Report.Present()},
                      {QStringLiteral("stray-bytes"), Report.strayBytes}};
    return closing;
}

QByteArray TScanEnd::LeftOutJson(int addr) const
{
    const bool closed = Report.end == TScanReport::End::PortClosed;
    const QString reason = Closing().Reason;
    return DeskJsonLine({{QStringLiteral("command"), DeskCommandName(TDeskCommand::Scan)},
                        {QStringLiteral("projector"), addr},
                        {QStringLiteral("result"),
                         closed ? QStringLiteral("not-sent") : QStringLiteral("stopped")},
                        {QStringLiteral("reason"), closed ? reason : "not asked: " + reason}});
}

int TScanEnd::ExitStatus() const
{
    switch (Report.end) {
    case TScanReport::End::Complete:
        return DeskExit::Done;
    case TScanReport::End::PortClosed:
        return DeskPortFailureStatus(FrameSent);
    case TScanReport::End::None:
    case TScanReport::End::Cancelled:
        break;
    }
    return DeskExit::NotAllDone;
}

QString TDesk::ScanRefusal() const
{
    if (Programs.Running())
        return QStringLiteral("The projectors can not be scanned while a block program runs. Scan "
                              "them when it has ended.");
    return QString();
}

QString TDesk::BlockProgramRefusalWhileScanning() const
{
    if (!Scan)
        return QString();
    return QStringLiteral("A block program can not start while the projectors are scanned. Start "
                          "it when the scan has ended.");
}

bool TDesk::StartScan()
{
    if (Scan || !ScanRefusal().isEmpty())
        return false;
    Scan = std::make_unique<TScanRun>(DeskLine, FrameOrigin);
    ScanStopReason.clear();
    ScanAddressesTold = 0;
    connect(Scan.get(), &TScanRun::Changed, this, [this] {
        TellScan();
        emit ScanChanged();
    });
    connect(Scan.get(), &TScanRun::Ended, this, &TDesk::EndScan);
    ScanTicks.start();
    Scan->Start();
    return true;
}

void TDesk::CancelScan(const QString& why)
{
    if (!Scan)
        return;
    if (ScanStopReason.isEmpty())
        ScanStopReason = why;
    Scan->Cancel();
}

void TDesk::TickScan()
{
    if (Scan)
        Scan->Tick();
}

void TDesk::KeepScanErrorFlag()
{
    if (Scan)
        Scan->KeepErrorFlag();
}

void TDesk::TellScan()
{
    const TScanReport& report = Scan->Report();
    // The scan asks the addresses in order: the ones done with are the lowest.
    for (; ScanAddressesTold < report.Done(); ++ScanAddressesTold)
        emit ScanAddressDone(ScanAddressesTold + 1, report.Result(ScanAddressesTold + 1));
    if (Scan->Running())
        emit ScanProgress(Scan->State());
}

void TDesk::EndScan(const TScanReport& report)
{
    ScanTicks.stop();
    TellScan();
    LastScanEnd = {report, DeskLine.LinkTrouble(), ScanStopReason, DeskLine.LastSentFrame() > 0};
    // The run reported its end from its own call: it goes once that has returned, and with the
    // desk at the latest.
    TScanRun* ended = Scan.release();
    ended->setParent(this);
    ended->deleteLater();
    emit ScanChanged();
    emit ScanFinished(LastScanEnd);
}
