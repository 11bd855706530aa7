#include "CtlScan.h"

#include "DeskReport.h"
#include "CtlRequest.h"
#include "Line.h"
#include "ScanRun.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace
{

// Why an address that was asked gave no source record; empty when it did.
QString ReplyReason(TScanReply reply)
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

QString ReplyName(TScanReply reply)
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

QString EndName(TScanReport::End end)
{
    switch (end) {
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

QString ClosingWords(const TScanReport& report, const QString& trouble, const QString& stopReason)
{
    const QString noise =
        report.strayBytes > 0
            ? QStringLiteral(" The line is noisy: %1 bytes came that nobody asked for.")
                  .arg(report.strayBytes)
            : QString();
    switch (report.end) {
    case TScanReport::End::Complete:
        return (report.Present() == 0
                    ? QStringLiteral("scan finished: no projector answered.")
                    : QStringLiteral("scan finished: %1 of %2 addresses answered.")
                          .arg(report.Present())
                          .arg(TScanReport::AddressCount)) +
               noise;
    case TScanReport::End::PortClosed:
        return QStringLiteral("scan stopped: the port is not open") +
               (trouble.isEmpty() ? QStringLiteral(".") : QStringLiteral(" (%1).").arg(trouble)) +
               noise;
    case TScanReport::End::Cancelled:
        if (!stopReason.isEmpty())
            return QStringLiteral("scan cancelled after %1 of %2 addresses: %3.")
                       .arg(report.Done())
                       .arg(TScanReport::AddressCount)
                       .arg(stopReason) +
                   noise;
        break;
    case TScanReport::End::None:
        break;
    }
    return QStringLiteral("scan %1.").arg(EndName(report.end)) + noise;
}

} // namespace

TCtlScan::TCtlScan(TLine& line, int tickMs, QObject* parent)
    : QObject(parent), Line(line), TickMs(tickMs)
{
}

void TCtlScan::Stop(const QString& why)
{
    if (!Current || !StopReason.isEmpty())
        return;
    StopReason = why;
    Current->Cancel();
}

int TCtlScan::Run()
{
    TScanRun run(Line);
    Current = &run;
    int told = 0; // addresses told so far
    const auto tell = [&] {
        const TScanReport& report = run.Report();
        // The scan asks the addresses in order: the ones done with are the lowest.
        for (; told < report.Done(); ++told) {
            const int addr = told + 1;
            const TScanResult& result = report.Result(addr);
            const bool answered = result.reply == TScanReply::Answered;
            QJsonObject object{{QStringLiteral("command"), DeskCommandName(TDeskCommand::Scan)},
                               {QStringLiteral("projector"), addr},
                               {QStringLiteral("result"), ReplyName(result.reply)}};
            if (answered)
                object.insert(QStringLiteral("source"), result.source);
            else
                object.insert(QStringLiteral("reason"), ReplyReason(result.reply));
            emit AddressResult(
                QStringLiteral("address %1: %2").arg(addr).arg(ScanReplyWords(result.reply)) +
                    (answered ? QStringLiteral(", source %1").arg(result.source) : QString()),
                QJsonDocument(object).toJson(QJsonDocument::Compact));
        }
        if (run.Running())
            emit Doing(QStringLiteral("scan: asking address %1 of %2")
                           .arg(run.State().address)
                           .arg(TScanReport::AddressCount));
    };
    QEventLoop loop;
    QTimer ticks;
    ticks.setInterval(TickMs);
    connect(&ticks, &QTimer::timeout, &run, &TScanRun::Tick);
    connect(&run, &TScanRun::Changed, this, tell);
    connect(&run, &TScanRun::Ended, &loop, &QEventLoop::quit);
    ticks.start();
    run.Start();
    // The scan may have ended in Start already, when its first question found no port.
    if (run.Running())
        loop.exec();
    ticks.stop();
    Current = nullptr;
    tell();

    const TScanReport& report = run.Report();
    TDeskClosing closing;
    closing.Command = TDeskCommand::Scan;
    closing.Result = EndName(report.end);
    closing.Succeeded = report.end == TScanReport::End::Complete;
    closing.Outcome = ClosingWords(report, Line.LinkTrouble(), StopReason);
    closing.Reason = report.end == TScanReport::End::PortClosed
                         ? (Line.LinkTrouble().isEmpty() ? QStringLiteral("the port is not open")
                                                         : Line.LinkTrouble())
                     : StopReason.isEmpty() ? closing.Result
                                            : StopReason;
    closing.Fields = {{QStringLiteral("answered"), report.Present()},
                      {QStringLiteral("stray-bytes"), report.strayBytes}};
    // The addresses the scan did not come to, for a program that reads every one.
    for (int addr = told + 1; addr <= TScanReport::AddressCount; ++addr) {
        const bool closed = report.end == TScanReport::End::PortClosed;
        const QJsonObject object{
            {QStringLiteral("command"), DeskCommandName(TDeskCommand::Scan)},
            {QStringLiteral("projector"), addr},
            {QStringLiteral("result"),
             closed ? QStringLiteral("not-sent") : QStringLiteral("stopped")},
            {QStringLiteral("reason"), closed ? closing.Reason : "not asked: " + closing.Reason}};
        emit AddressResult(QString(), QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    emit Closing(closing.Outcome, DeskClosingJson(closing));
    switch (report.end) {
    case TScanReport::End::Complete:
        return DeskExit::Done;
    case TScanReport::End::PortClosed:
        return DeskPortFailureStatus(Line.LastSentFrame() > 0);
    case TScanReport::End::None:
    case TScanReport::End::Cancelled:
        break;
    }
    return DeskExit::NotAllDone;
}
