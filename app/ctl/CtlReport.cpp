#include "CtlReport.h"

#include <QJsonDocument>

namespace
{

QString OnOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// The outcome in words for people.
QString OutcomeWords(TCtlOutcome outcome)
{
    switch (outcome) {
    case TCtlOutcome::Done:
        return QStringLiteral("done");
    case TCtlOutcome::Refused:
        return QStringLiteral("refused");
    case TCtlOutcome::Unclear:
        return QStringLiteral("unclear");
    case TCtlOutcome::NoAnswer:
        return QStringLiteral("no answer");
    case TCtlOutcome::NotSent:
        return QStringLiteral("not sent");
    case TCtlOutcome::FileError:
        return QStringLiteral("file error");
    case TCtlOutcome::Stopped:
        return QStringLiteral("stopped");
    }
    return QString();
}

QByteArray CompactJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

TCtlResult CtlResultFor(const TCtlRequest& request, int projector)
{
    TCtlResult result;
    result.Command = request.Command;
    result.Projector = projector;
    const QString name = CtlCommandName(request.Command);
    switch (request.Command) {
    case TCtlCommand::Key:
        result.What = name + ' ' + request.KeyName;
        result.Fields.insert(QStringLiteral("key"), request.KeyName);
        break;
    case TCtlCommand::Beam:
    case TCtlCommand::Text:
        result.What = name + ' ' + OnOff(request.On);
        result.Fields.insert(QStringLiteral("state"), OnOff(request.On));
        break;
    case TCtlCommand::Source:
        result.What = name;
        break;
    case TCtlCommand::ReadBlock:
    case TCtlCommand::WriteBlock:
        result.What = QStringLiteral("%1 source %2 %3 %4")
                          .arg(name)
                          .arg(request.Source)
                          .arg(request.Command == TCtlCommand::ReadBlock ? QStringLiteral("to")
                                                                         : QStringLiteral("from"),
                               request.File);
        result.Fields.insert(QStringLiteral("source"), request.Source);
        result.Fields.insert(QStringLiteral("file"), request.File);
        break;
    case TCtlCommand::Scan:
    case TCtlCommand::FastSetup:
    case TCtlCommand::Compare:
    case TCtlCommand::ReadAll:
    case TCtlCommand::WriteAll:
        // Runs of their own, which report per address or per block.
        result.What = name;
        break;
    }
    return result;
}

QString CtlOutcomeName(TCtlOutcome outcome)
{
    return OutcomeWords(outcome).replace(' ', '-');
}

QString CtlResultLine(const TCtlResult& result)
{
    QString line = QStringLiteral("projector %1: ").arg(result.Projector);
    // What a source query found is its result.
    if (result.Outcome == TCtlOutcome::Done && result.ReportedSource)
        return line + result.What + ' ' + QString::number(*result.ReportedSource);
    line += result.What + QStringLiteral(": ") + OutcomeWords(result.Outcome);
    if (!result.Reason.isEmpty())
        line += QStringLiteral(" (") + result.Reason + ')';
    return line;
}

QByteArray CtlResultJson(const TCtlResult& result)
{
    QJsonObject object = result.Fields;
    object.insert(QStringLiteral("command"), CtlCommandName(result.Command));
    object.insert(QStringLiteral("projector"), result.Projector);
    object.insert(QStringLiteral("result"), CtlOutcomeName(result.Outcome));
    if (!result.Reason.isEmpty())
        object.insert(QStringLiteral("reason"), result.Reason);
    if (result.ReportedSource)
        object.insert(QStringLiteral("source"), *result.ReportedSource);
    return CompactJson(object);
}

QByteArray CtlClosingJson(const TCtlClosing& closing)
{
    QJsonObject object = closing.Fields;
    object.insert(QStringLiteral("command"), CtlCommandName(closing.Command));
    object.insert(QStringLiteral("result"), closing.Result);
    object.insert(QStringLiteral("succeeded"), closing.Succeeded);
    object.insert(QStringLiteral("outcome"), closing.Outcome);
    if (!closing.Succeeded)
        object.insert(QStringLiteral("reason"), closing.Reason);
    return CompactJson(object);
}

TCtlClosing CtlCommandClosing(const TCtlRequest& request, const QList<TCtlResult>& results,
                              const QString& stopReason, int status)
{
    TCtlClosing closing;
    closing.Command = request.Command;
    closing.Succeeded = status == CtlExit::Done;
    qsizetype done = 0;
    for (const TCtlResult& result : results) {
        if (result.Outcome == TCtlOutcome::Done)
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

QByteArray CtlFailureJson(const TCtlRequest& request, const QString& result, const QString& reason)
{
    TCtlClosing closing;
    closing.Command = request.Command;
    closing.Result = result;
    closing.Outcome = QStringLiteral("did not start");
    closing.Reason = reason;
    return CtlClosingJson(closing);
}

int CtlPortFailureStatus(bool frameSent)
{
    return frameSent ? CtlExit::NotAllDone : CtlExit::LineUnavailable;
}

int CtlExitStatus(const QList<TCtlResult>& results, bool frameSent)
{
    bool allDone = !results.isEmpty();
    bool portFailed = false;
    for (const TCtlResult& result : results) {
        portFailed = portFailed || result.Outcome == TCtlOutcome::NotSent;
        allDone = allDone && result.Outcome == TCtlOutcome::Done;
    }
    if (portFailed)
        return CtlPortFailureStatus(frameSent);
    return allDone ? CtlExit::Done : CtlExit::NotAllDone;
}
