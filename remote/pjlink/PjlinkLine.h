#pragma once

// The lines of PJLink Class 1: a controller's command line, "%1AVMT 31" ended by a carriage
// return, and the projector's answer line, "%1AVMT=OK".
//
//   header "%", class "1", command body of 4 capital letters, separator " ", parameter
//   (at most 128 bytes), carriage return: at most 136 bytes in all.
//   answer: "%", class, command body, "=", parameter or error code, carriage return.

#include <optional>
#include <QByteArray>

namespace Pjlink
{
// The longest command line, its carriage return included.
inline constexpr int LineLimit = 136;
inline constexpr char LineEnd = '\r';

// The error codes that stand in an answer's parameter.
inline const QByteArray UndefinedCommand = "ERR1";
inline const QByteArray OutOfParameter = "ERR2";
inline const QByteArray UnavailableTime = "ERR3";
inline const QByteArray ProjectorFailure = "ERR4";
} // namespace Pjlink

struct TPjlinkCommand {
    char Class = '1';
    QByteArray Body;        // "AVMT"
    bool Separated = false; // the body was followed by the separator " "
    QByteArray Parameter;   // "31", "?"
};

// A command line without its carriage return; nothing when it is no command line at all (no
// header and class, a body shorter than 4 bytes, a byte that is not printable ASCII), which has
// no answer.
std::optional<TPjlinkCommand> ParsePjlinkCommand(const QByteArray& line);

// The answer line to command, its carriage return included: "%1AVMT=OK\r".
QByteArray PjlinkAnswerLine(const TPjlinkCommand& command, const QByteArray& parameter);
