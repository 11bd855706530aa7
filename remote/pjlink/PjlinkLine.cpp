#include "PjlinkLine.h"

namespace
{
constexpr int BodyLength = 4;

bool PrintableAscii(const QByteArray& bytes)
{
    for (const char byte : bytes) {
        if (byte < 0x20 || byte > 0x7E)
            return false;
    }
    return true;
}
} // namespace

std::optional<TPjlinkCommand> ParsePjlinkCommand(const QByteArray& line)
{
    if (line.size() < 2 + BodyLength || line.at(0) != '%' || !PrintableAscii(line))
        return std::nullopt;
    TPjlinkCommand command;
    command.Class = line.at(1);
    command.Body = line.mid(2, BodyLength);
    const QByteArray rest = line.mid(2 + BodyLength);
    command.Separated = rest.startsWith(' ');
    command.Parameter = command.Separated ? rest.mid(1) : rest;
    return command;
}

QByteArray PjlinkAnswerLine(const TPjlinkCommand& command, const QByteArray& parameter)
{
    return '%' + QByteArray(1, command.Class) + command.Body + '=' + parameter + Pjlink::LineEnd;
}
