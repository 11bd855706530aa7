#include "DeskReport.h"

#include <QJsonDocument>

namespace
{

QString OnOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// The outcome in words for people.
QString OutcomeWords(TDeskOutcome outcome)
{
    switch (outcome) {
    case TDeskOutcome::Done:
        return QStringLiteral("done");
    case TDeskOutcome::Refused:
        return QStringLiteral("refused");
    case TDeskOutcome::Unclear:
        return QStringLiteral("unclear");
    case TDeskOutcome::NoAnswer:
        return QStringLiteral("no answer");
    case TDeskOutcome::NotSent:
        return QStringLiteral("not sent");
    case TDeskOutcome::FileError:
        return QStringLiteral("file error");
    case TDeskOutcome::Stopped:
        return QStringLiteral("stopped");
    }
    return QString();
}

} // namespace

QByteArray DeskJsonLine(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

TDeskResult DeskResultFor(const TDeskRequest& request, int projector)
{
    TDeskResult result;
    result.Command = request.Command;
    result.Projector = projector;
    const QString name = DeskCommandName(request.Command);
    switch (request.Command) {
    case TDeskCommand::Key:
        result.What = name + ' ' + request.KeyName;
        result.Fields.insert(QStringLiteral("key"), request.KeyName);
        break;
    case TDeskCommand::Beam:
    case TDeskCommand::Text:
        result.What = name + ' ' + OnOff(request.On);
        result.Fields.insert(QStringLiteral("state"), OnOff(request.On));
        break;
    case TDeskCommand::Source:
        result.What = name;
        if (request.Source != 0) {
            result.What += ' ' + QString::number(request.Source);
            result.Fields.insert(QStringLiteral("source"), request.Source);
        }
        break;
    case TDeskCommand::Step: {
        const QString direction = request.Up ? QStringLiteral("up") : QStringLiteral("down");
        result.What = QStringLiteral("%1 %2 %3").arg(name, request.Value, direction);
        result.Fields.insert(QStringLiteral("value"), request.Value);
        result.Fields.insert(QStringLiteral("direction"), direction);
        break;
    }
    case TDeskCommand::Values:
        result.What = name;
        break;
    case TDeskCommand::ReadBlock:
    case TDeskCommand::WriteBlock:
        result.What = QStringLiteral("%1 source %2 %3 %4")
                          .arg(name)
                          .arg(request.Source)
                          .arg(request.Command == TDeskCommand::ReadBlock ? QStringLiteral("to")
                                                                         : QStringLiteral("from"),
                               request.File);
        result.Fields.insert(QStringLiteral("source"), request.Source);
        result.Fields.insert(QStringLiteral("file"), request.File);
        break;
    case TDeskCommand::Scan:
    case TDeskCommand::FastSetup:
    case TDeskCommand::Compare:
    case TDeskCommand::ReadAll:
    case TDeskCommand::WriteAll:
        // Runs of their own, which report per address or per block.
        result.What = name;
        break;
    }
    return result;
}

QString DeskOutcomeName(TDeskOutcome outcome)
{
    return OutcomeWords(outcome).replace(' ', '-');
}

QString DeskResultLine(const TDeskResult& result)
{
    QString line = QStringLiteral("projector %1: ").arg(result.Projector);
    // What a source query found is its result.
    if (result.Outcome == TDeskOutcome::Done && result.ReportedSource)
        return line + result.What + ' ' + QString::number(*result.ReportedSource);
    line += result.What + QStringLiteral(": ") + OutcomeWords(result.Outcome);
    if (!result.Reason.isEmpty())
        line += QStringLiteral(" (") + result.Reason + ')';
    // What was read back, also when not all of it came.
    if (result.Percent)
        line += QStringLiteral(", %1%").arg(*result.Percent);
    for (const auto& [word, percent] : result.Values)
        line += QStringLiteral(", %1 %2%").arg(word).arg(percent);
    return line;
}

QByteArray DeskResultJson(const TDeskResult& result)
{
    QJsonObject object = result.Fields;
    object.insert(QStringLiteral("command"), DeskCommandName(result.Command));
    object.insert(QStringLiteral("projector"), result.Projector);
    object.insert(QStringLiteral("result"), DeskOutcomeName(result.Outcome));
    if (!result.Reason.isEmpty())
        object.insert(QStringLiteral("reason"), result.Reason);
    if (result.ReportedSource)
        object.insert(QStringLiteral("source"), *result.ReportedSource);
    if (result.Percent)
        object.insert(QStringLiteral("percent"), *result.Percent);
    if (result.Command == TDeskCommand::Values) {
        QJsonObject values;
        for (const auto& [word, percent] : result.Values)
            values.insert(word, percent);
        object.insert(QStringLiteral("values"), values);
    }
    return DeskJsonLine(object);
}

QByteArray DeskClosingJson(const TDeskClosing& closing)
{
    QJsonObject object = closing.Fields;
    object.insert(QStringLiteral("command"), DeskCommandName(closing.Command));
    object.insert(QStringLiteral("result"), closing.Result);
    object.insert(QStringLiteral("succeeded"), closing.Succeeded);
    object.insert(QStringLiteral("outcome"), closing.Outcome);
    if (!closing.Succeeded)
        object.insert(QStringLiteral("reason"), closing.Reason);
    return DeskJsonLine(object);
}

TDeskClosing DeskCommandClosing(const TDeskRequest& request, const QList<TDeskResult>& results,
                              const QString& stopReason, int status)
{
    TDeskClosing closing;
    closing.Command = request.Command;
    closing.Succeeded = status == DeskExit::Done;
    qsizetype done = 0;
    for (const TDeskResult& result : results) {
        if (result.Outcome == TDeskOutcome::Done)
            ++done;
        else if (closing.Reason.isEmpty())
            closing.Reason =
                QStringLiteral("projector %1: %2")
                    .arg(result.Projector)
                    .arg(result.Reason.isEmpty() ? OutcomeWords(result.Outcome) : result.Reason);
    }
    const QString count = QStringLiteral("%1 of %2 projectors done").arg(done).arg(results.size());
    if (stopReason.isEmpty()) {
        closing.Result = QStringLiteral("finished");
        closing.Outcome = QStringLiteral("finished: ") + count;
    } else {
        closing.Result = QStringLiteral("stopped");
        closing.Outcome = QStringLiteral("stopped: %1; %2").arg(stopReason, count);
        closing.Reason = stopReason;
    }
    return closing;
}

QByteArray DeskFailureJson(const TDeskRequest& request, const QString& result, const QString& reason)
{
    TDeskClosing closing;
    closing.Command = request.Command;
    closing.Result = result;
    closing.Outcome = QStringLiteral("did not start");
    closing.Reason = reason;
    return DeskClosingJson(closing);
}

int DeskPortFailureStatus(bool frameSent)
{
    return frameSent ? DeskExit::NotAllDone : DeskExit::LineUnavailable;
}

int DeskExitStatus(const QList<TDeskResult>& results, bool frameSent)
{
    bool allDone = !results.isEmpty();
    bool portFailed = false;
    for (const TDeskResult& result : results) {
        portFailed = portFailed || result.Outcome == TDeskOutcome::NotSent;
        allDone = allDone && result.Outcome == TDeskOutcome::Done;
    }
    if (portFailed)
        return DeskPortFailureStatus(frameSent);
    return allDone ? DeskExit::Done : DeskExit::NotAllDone;
}
