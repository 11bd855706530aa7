#include "RemoteRequest.h"

#include "DeskCommandTable.h"
#include "DeskSettings.h"
#include "UBarco.h"

#include <QJsonValue>
#include <QSet>

namespace
{

// The commands of the network, each with the fields it takes besides "command" and "projector".
struct TRemoteCommand {
    const char* Name;
    TDeskCommand Command;
    QSet<QString> Fields;
    // Whether "projector" may be given.
    bool TakesProjector;
};

const QList<TRemoteCommand>& RemoteCommands()
{
    static const QList<TRemoteCommand> commands{
        {"key", TDeskCommand::Key, {QStringLiteral("key")}, true},
        {"beam", TDeskCommand::Beam, {QStringLiteral("state")}, true},
        {"text", TDeskCommand::Text, {QStringLiteral("state")}, true},
        {"source", TDeskCommand::Source, {QStringLiteral("source")}, true},
        {"step", TDeskCommand::Step, {QStringLiteral("value"), QStringLiteral("direction")}, true},
        {"values", TDeskCommand::Values, {}, true},
        {"scan", TDeskCommand::Scan, {}, false},
        {"fast-setup", TDeskCommand::FastSetup, {QStringLiteral("set")}, false},
        {"compare", TDeskCommand::Compare, {QStringLiteral("set")}, false},
    };
    return commands;
}

// Fields of an object given as they are, for an answer: at most 40 characters of a name.
QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text.left(40) + QLatin1Char('"');
}

// "projector": a number 1..16 or "all"; absent is all.
bool TakeProjector(const QJsonValue& value, TCtlRequest& request, QString* why)
{
    if (value.isUndefined() || value == QJsonValue(QStringLiteral("all")))
        return true;
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number != int(number) || !UBarco::IsAddress(int(number))) {
        *why = QStringLiteral("\"projector\" is a projector address 1 to 16 or \"all\"");
        return false;
    }
    request.Projector = int(number);
    return true;
}

// "state": "on" or "off".
bool TakeState(const QJsonValue& value, TCtlRequest& request, QString* why)
{
    if (value != QJsonValue(QStringLiteral("on")) && value != QJsonValue(QStringLiteral("off"))) {
        *why = QStringLiteral("\"state\" is \"on\" or \"off\"");
        return false;
    }
    request.On = value == QJsonValue(QStringLiteral("on"));
    return true;
}

bool TakeCommandFields(const QJsonObject& object, TCtlRequest& request, QString* why)
{
    switch (request.Command) {
    case TDeskCommand::Key: {
        const QString key = object.value(QLatin1String("key")).toString();
        if (!DeskCommandTable::KeyCode(key) || key != key.toLower()) {
            *why = QStringLiteral("\"key\" is one of %1").arg(DeskCommandTable::KeyWords());
            return false;
        }
        request.KeyName = key;
        return true;
    }
    case TDeskCommand::Beam:
    case TDeskCommand::Text:
        return TakeState(object.value(QLatin1String("state")), request, why);
    case TDeskCommand::Source: {
        const QJsonValue source = object.value(QLatin1String("source"));
        if (source.isUndefined())
            return true;
        // The sources that have their digit keys.
        if (!source.isDouble() || source.toDouble() != source.toInt() ||
            !DeskCommandTable::Names().contains(DeskCommandTable::SourceCommand(source.toInt()))) {
            *why = QStringLiteral("\"source\" is 3 or 93");
            return false;
        }
        request.Source = source.toInt();
        return true;
    }
    case TDeskCommand::Step: {
        const QString value = object.value(QLatin1String("value")).toString();
        const QJsonValue direction = object.value(QLatin1String("direction"));
        if (!DeskCommandTable::StepValueWords().contains(value)) {
            *why = QStringLiteral("\"value\" is one of %1")
                       .arg(DeskCommandTable::StepValueWords().join(QStringLiteral(", ")));
            return false;
        }
        if (direction != QJsonValue(QStringLiteral("up")) &&
            direction != QJsonValue(QStringLiteral("down"))) {
            *why = QStringLiteral("\"direction\" is \"up\" or \"down\"");
            return false;
        }
        request.Value = value;
        request.Up = direction == QJsonValue(QStringLiteral("up"));
        return true;
    }
    case TDeskCommand::FastSetup:
    case TDeskCommand::Compare: {
        const QString set = object.value(QLatin1String("set")).toString();
        if (!BlockSetOf(set)) {
            *why = QStringLiteral("\"set\" is one of %1").arg(BlockSetChoices());
            return false;
        }
        request.SetVersion = set;
        return true;
    }
    default:
        return true;
    }
}

} // namespace

std::variant<TCtlRequest, QString> RemoteRequestFromJson(const QJsonObject& object)
{
    const QString name = object.value(QLatin1String("command")).toString();
    const auto command = std::find_if(RemoteCommands().begin(), RemoteCommands().end(),
                                      [&name](const TRemoteCommand& c) { return name == c.Name; });
    if (command == RemoteCommands().end()) {
        for (const QString& local : {QStringLiteral("read-block"), QStringLiteral("write-block"),
                                     QStringLiteral("read-all"), QStringLiteral("write-all")}) {
            if (name == local)
                return QStringLiteral("%1 is not offered on the network").arg(Quoted(name));
        }
        return QStringLiteral("no such command: %1").arg(Quoted(name));
    }
    for (auto field = object.begin(); field != object.end(); ++field) {
        const bool known = field.key() == u"command" ||
                           (field.key() == u"projector" && command->TakesProjector) ||
                           command->Fields.contains(field.key());
        if (!known)
            return QStringLiteral("%1 takes no field %2").arg(Quoted(name), Quoted(field.key()));
    }
    TCtlRequest request;
    request.kind = TCtlRequest::Kind::Run;
    request.Json = true;
    request.Command = command->Command;
    QString why;
    if (!TakeProjector(object.value(QLatin1String("projector")), request, &why) ||
        !TakeCommandFields(object, request, &why))
        return why;
    return request;
}
