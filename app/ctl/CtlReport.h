#pragma once

// What quorvanectl reports: one result per projector that a command went to, as a line for people
// or as one JSON object per line for programs, and the exit status of the run.
//
//   projector 3: key adjust: done
//   projector 4: beam off: no answer (no acknowledgement came (TIMEOUT))
//   projector 2: source 93
//   {"command":"source","projector":2,"result":"done","source":93}

#include "CtlRequest.h"

#include <optional>
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

enum class TCtlOutcome {
    Done,      // acknowledged, and what was asked for came
    Refused,   // the projector answered NAK
    Unclear,   // an ACK or NAK came, but after stray bytes: it may have been noise
    NoAnswer,  // no acknowledgement, or no answer after it, within the link's time-out
    NotSent,   // the port could not be opened, or was lost: the frame never reached the line
    FileError, // the block file could not be read or written
    Stopped,   // the program was asked to end before it was done
};

// The exit statuses of quorvanectl.
namespace CtlExit
{
inline constexpr int Done = 0;            // every result done
inline constexpr int NotAllDone = 1;      // a result not done, or no projector to do it for
inline constexpr int Usage = 2;           // the command line is wrong
inline constexpr int LineUnavailable = 3; // no port chosen, or the port does not open
inline constexpr int LineHeld = 4;        // another Quorvane program holds the line
} // namespace CtlExit

struct TCtlResult {
    TCtlCommand Command = TCtlCommand::Key;
    int Projector = 0;
    TCtlOutcome Outcome = TCtlOutcome::NoAnswer;
    // For people: what was done, "key adjust", "read-block source 93 to FILE".
    QString What;
    // The command's own fields of the JSON object: "key", "state", "source", "file".
    QJsonObject Fields;
    // Why it was not done, in words; empty when done.
    QString Reason;
    // Source: the source number that the projector reported.
    std::optional<int> ReportedSource;
};

// A result for projector of what request asks, not done yet (no answer).
TCtlResult CtlResultFor(const TCtlRequest& request, int projector);

// The outcome's word in the JSON object: "done", "refused", "unclear", "no-answer", "not-sent",
// "file-error", "stopped".
QString CtlOutcomeName(TCtlOutcome outcome);

// The result as one line for people, without its line end.
QString CtlResultLine(const TCtlResult& result);
// The result as one JSON object on one line, without its line end: "command", "projector",
// "result", the command's own fields, "reason" when not done, "source" as reported.
QByteArray CtlResultJson(const TCtlResult& result);

// A failure before any projector was addressed (the line held, no port, no projector in the
// range), as one JSON object: {"command":"key","result":"line-held","reason":"..."}.
QByteArray CtlFailureJson(const TCtlRequest& request, const QString& result, const QString& reason);

// The exit status of a run that gave these results: the port unavailable when a frame could not
// reach the line, not all done when a result is not done or there is none, else done.
int CtlExitStatus(const QList<TCtlResult>& results);
