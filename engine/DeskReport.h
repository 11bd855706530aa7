#pragma once

// What the desk reports: one result per projector that a command went to, as a line for people
// or as one JSON object per line for programs, how the run ended, and the exit status of the run.
//
//   projector 3: key adjust: done
//   projector 4: beam off: no answer (no acknowledgement came (TIMEOUT))
//   projector 2: source 93
//   projector 1: step red-gain up: done, 57%
//   {"command":"source","projector":2,"result":"done","source":93}
//   {"command":"source","outcome":"finished: 1 of 1 projectors done","result":"finished",
//    "succeeded":true}

#include "DeskCommand.h"

#include <optional>
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <utility>

enum class TDeskOutcome {
    Done,      // acknowledged, and what was asked for came
    Refused,   // the projector answered NAK
    Unclear,   // an ACK or NAK came, but after stray bytes: it may have been noise
    NoAnswer,  // no acknowledgement, or no answer after it, within the link's time-out
    NotSent,   // the port could not be opened, or was lost: the frame never reached the line
    FileError, // the block file could not be read or written
    Stopped,   // the program was asked to end before it was done
};

// The exit statuses of a request, as a program that asked for it ends with them.
namespace DeskExit
{
inline constexpr int Done = 0;            // every result done
inline constexpr int NotAllDone = 1;      // a result not done, or no projector to do it for
inline constexpr int Usage = 2;           // the command line is wrong
inline constexpr int LineUnavailable = 3; // no port chosen, or the port does not open
inline constexpr int LineHeld = 4;        // another Quorvane program holds the line
} // namespace DeskExit

struct TDeskResult {
    TDeskCommand Command = TDeskCommand::Key;
    int Projector = 0;
    TDeskOutcome Outcome = TDeskOutcome::NoAnswer;
    // For people: what was done, "key adjust", "read-block source 93 to FILE".
    QString What;
    // The command's own fields of the JSON object: "key", "state", "source", "file", "value",
    // "direction".
    QJsonObject Fields;
    // Why it was not done, in words; empty when done.
    QString Reason;
    // Source: the source number that the projector reported.
    std::optional<int> ReportedSource;
    // Step of a colour value: the value's percentage (0..100) as read back after the step.
    std::optional<int> Percent;
    // Values: the colour values that were read back, each by its word ("red-gain") with its
    // percentage, in the order they were read.
    QList<std::pair<QString, int>> Values;
};

// A result for projector of what request asks, not done yet (no answer).
TDeskResult DeskResultFor(const TDeskRequest& request, int projector);

// The outcome's word in the JSON object: "done", "refused", "unclear", "no-answer", "not-sent",
// "file-error", "stopped".
QString DeskOutcomeName(TDeskOutcome outcome);

// The result as one line for people, without its line end.
QString DeskResultLine(const TDeskResult& result);
// A JSON object of the desk's report as one line, without its line end, as every face writes it.
QByteArray DeskJsonLine(const QJsonObject& object);

// The result as one JSON object on one line, without its line end: "command", "projector",
// "result", the command's own fields, "reason" when not done, "source" as reported, "percent" as
// read back, and for the values "values": {"red-gain": 57, ...} with those that came.
QByteArray DeskResultJson(const TDeskResult& result);

// How a run ended, as the closing object that every run writes last: "command", "result" (how it
// ended: "finished", "stopped", "complete", "line-held", ...), "succeeded", "outcome" (the words
// of its closing line) and, when it did not succeed, "reason"; then the run's own fields.
struct TDeskClosing {
    TDeskCommand Command = TDeskCommand::Key;
    QString Result;
    bool Succeeded = false;
    QString Outcome;
    // Why it did not succeed; empty when it did.
    QString Reason;
    // The run's own: "directory" of a block program, "answered" of a scan, ...
    QJsonObject Fields;
};
QByteArray DeskClosingJson(const TDeskClosing& closing);

// The closing of a command (key, beam, text, source, step, values, read-block, write-block) that
// gave these results, one per projector asked for: finished, or stopped (stopReason: why) before
// it had addressed them all; status: the run's exit status.
TDeskClosing DeskCommandClosing(const TDeskRequest& request, const QList<TDeskResult>& results,
                              const QString& stopReason, int status);

// A run that did not start (the line held, no port, no projector in the range, no directory), as
// its closing object: {"command":"key","outcome":"did not start","reason":"...",
// "result":"line-held","succeeded":false}.
QByteArray DeskFailureJson(const TDeskRequest& request, const QString& result, const QString& reason);

// The exit status of a run that its port failed (it did not open, or was lost): the port
// unavailable while no frame had gone out on the line, so that a script may start it again
// without anything done twice; not all done once one had.
int DeskPortFailureStatus(bool frameSent);
// The exit status of a run that gave these results, frameSent telling whether a frame went out on
// the line: done when every result is done, the port's failure when a frame could not reach the
// line, else not all done (also when there is no result).
int DeskExitStatus(const QList<TDeskResult>& results, bool frameSent);
