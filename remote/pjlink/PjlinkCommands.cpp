#include "PjlinkCommands.h"

#include <array>
#include <QString>

namespace
{
const QByteArray Query = "?";

struct TInput {
    QByteArray Input; // as PJLink names it: type 1 (RGB), number 1 or 2
    int Source = 0;   // as the projectors number it
};
const std::array<TInput, 2> Inputs = {{{"11", 3}, {"12", 93}}};

TPjlinkStep Answer(const QByteArray& parameter)
{
    TPjlinkStep step;
    step.Answer = parameter;
    return step;
}

TPjlinkStep Ask(QJsonObject request, QByteArray (*answered)(const QJsonObject&), bool switches)
{
    TPjlinkStep step;
    step.Request = std::move(request);
    step.Answered = answered;
    step.Switches = switches;
    return step;
}

QString ResultWord(const QJsonObject& result)
{
    return result.value(QStringLiteral("result")).toString();
}

// The command never reached the projector: the run was stopped, or its frame was not sent (the
// port is not open, or the line's queue held it past its wait). Nothing is known of the
// projector then.
bool NeverReached(const QString& word)
{
    return word == QStringLiteral("stopped") || word == QStringLiteral("not-sent");
}

// A result not done: the projector refused at a time it could not take the command, or the
// command never reached it; else it did not answer or answered unclearly.
QByteArray NotDone(const QString& word)
{
    if (word == QStringLiteral("refused") || NeverReached(word))
        return Pjlink::UnavailableTime;
    return Pjlink::ProjectorFailure;
}

QByteArray Switched(const QJsonObject& result)
{
    const QString word = ResultWord(result);
    return word == QStringLiteral("done") ? QByteArray("OK") : NotDone(word);
}

QByteArray InputRead(const QJsonObject& result)
{
    const QString word = ResultWord(result);
    if (word != QStringLiteral("done"))
        return NotDone(word);
    const int source = result.value(QStringLiteral("source")).toInt();
    for (const TInput& input : Inputs) {
        if (input.Source == source)
            return input.Input;
    }
    return Pjlink::UnavailableTime;
}

// Six kinds of error (fan, lamp, temperature, cover, filter, other), each 0 none, 1 a warning,
// 2 an error: the projector's answer tells only the last.
QByteArray ErrorStatus(const QJsonObject& result)
{
    const QString word = ResultWord(result);
    if (word == QStringLiteral("done"))
        return "000000";
    if (word == QStringLiteral("refused") || word == QStringLiteral("unclear"))
        return "000001";
    if (NeverReached(word))
        return Pjlink::UnavailableTime;
    return "000002";
}

QJsonObject Request(const char* command, int projector)
{
    return {{QStringLiteral("command"), QLatin1String(command)},
            {QStringLiteral("projector"), projector}};
}

TPjlinkStep Power(const QByteArray& parameter, int, const TRemoteDesk&)
{
    if (parameter == Query)
        return Answer(Pjlink::UnavailableTime);
    return Answer(Pjlink::OutOfParameter);
}

TPjlinkStep Input(const QByteArray& parameter, int projector, const TRemoteDesk&)
{
    if (parameter == Query)
        return Ask(Request("source", projector), InputRead, false);
    for (const TInput& input : Inputs) {
        if (input.Input == parameter) {
            QJsonObject request = Request("source", projector);
            request.insert(QStringLiteral("source"), input.Source);
            return Ask(request, Switched, true);
        }
    }
    return Answer(Pjlink::OutOfParameter);
}

TPjlinkStep Mute(const QByteArray& parameter, int projector, const TRemoteDesk& desk)
{
    if (parameter == Query) {
        const std::optional<bool> beam = desk.BeamLastSet(projector);
        if (!beam)
            return Answer(Pjlink::UnavailableTime);
        return Answer(*beam ? "30" : "31");
    }
    const bool off = parameter == "11" || parameter == "31";
    if (!off && parameter != "10" && parameter != "30")
        return Answer(Pjlink::OutOfParameter);
    QJsonObject request = Request("beam", projector);
    request.insert(QStringLiteral("state"), off ? QStringLiteral("off") : QStringLiteral("on"));
    return Ask(request, Switched, true);
}

TPjlinkStep Errors(const QByteArray& parameter, int projector, const TRemoteDesk&)
{
    if (parameter != Query)
        return Answer(Pjlink::OutOfParameter);
    return Ask(Request("source", projector), ErrorStatus, false);
}

// A query whose answer is known without the line.
template <QByteArray (*known)(int projector)>
TPjlinkStep Known(const QByteArray& parameter, int projector, const TRemoteDesk&)
{
    return Answer(parameter == Query ? known(projector) : Pjlink::OutOfParameter);
}
QByteArray NoLamp(int)
{
    return Pjlink::UndefinedCommand;
}
QByteArray InputList(int)
{
    QByteArrayList inputs;
    for (const TInput& input : Inputs)
        inputs.append(input.Input);
    return inputs.join(' ');
}
QByteArray Name(int projector)
{
    return "Projector " + QByteArray::number(projector);
}
QByteArray Manufacturer(int)
{
    return "Barco";
}
QByteArray Product(int)
{
    return "708";
}
QByteArray Other(int projector)
{
    return "RS-232 address " + QByteArray::number(projector);
}
QByteArray Class(int)
{
    return "1";
}

struct TCommand {
    const char* Body;
    TPjlinkStep (*Step)(const QByteArray& parameter, int projector, const TRemoteDesk& desk);
};
const std::array<TCommand, 11> Commands = {{
    {"POWR", Power},
    {"INPT", Input},
    {"AVMT", Mute},
    {"ERST", Errors},
    {"LAMP", Known<NoLamp>},
    {"INST", Known<InputList>},
    {"NAME", Known<Name>},
    {"INF1", Known<Manufacturer>},
    {"INF2", Known<Product>},
    {"INFO", Known<Other>},
    {"CLSS", Known<Class>},
}};
} // namespace

TPjlinkStep PjlinkStep(const TPjlinkCommand& command, int projector, const TRemoteDesk& desk)
{
    if (command.Class != '1')
        return Answer(Pjlink::UndefinedCommand);
    for (const TCommand& known : Commands) {
        if (command.Body == known.Body) {
            if (!command.Separated)
                return Answer(Pjlink::OutOfParameter);
            return known.Step(command.Parameter, projector, desk);
        }
    }
    return Answer(Pjlink::UndefinedCommand);
}

QByteArray PjlinkRefusalAnswer(TRemoteDesk::TStart::Refusal refusal)
{
    // Busy: a block program or scan keeps the line, or it is not open; a bad request: the
    // projector is no longer in the desk's range.
    return refusal == TRemoteDesk::TStart::Refusal::Busy ? Pjlink::UnavailableTime
                                                         : Pjlink::ProjectorFailure;
}
