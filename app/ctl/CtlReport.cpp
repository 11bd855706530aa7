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

QByteArray CtlFailureJson(const TCtlRequest& request, const QString& result, const QString& reason)
{
    QJsonObject object;
    object.insert(QStringLiteral("command"), CtlCommandName(request.Command));
    object.insert(QStringLiteral("result"), result);
    object.insert(QStringLiteral("reason"), reason);
    return CompactJson(object);
}

int CtlExitStatus(const QList<TCtlResult>& results)
{
    bool allDone = !results.isEmpty();
    for (const TCtlResult& result : results) {
        if (result.Outcome == TCtlOutcome::NotSent)
            return CtlExit::LineUnavailable;
        allDone = allDone && result.Outcome == TCtlOutcome::Done;
    }
    return allDone ? CtlExit::Done : CtlExit::NotAllDone;
}
