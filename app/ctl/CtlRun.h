#pragma once

// The run of one quorvanectl request on a line, with a desk of its own over the request's range:
// the refusals before anything is sent, the command, block program or scan, and what it tells,
// as events: the lines of standard output and standard error, the progress line, the lines of
// the day's log and, once the frames queued before its end have had their answers, the exit
// status. quorvanectl shows the events of a run on the line it holds; the owner of a line runs
// the requests of the programs it serves the same way and hands each event to its program, so
// that both print the same.

#include "CtlRequest.h"
#include "DeskSettings.h"
#include "QueuedFramesSettling.h"

#include <memory>
#include <QObject>
#include <QString>
#include <QStringList>

class TDesk;
class TDeskCommandRun;
struct TBlockProgram;
class TLine;

// The desk's settings as a request runs with them, never written back: the range of its --first
// and --last in place of the settings' own.
TDeskSettings SettingsOfTheRun(const TCtlRequest& request, TDeskSettings settings);

class TCtlRun : public QObject
{
    Q_OBJECT
public:
    // settings: the desk's settings as the program that asked reads them, with their file, which
    // the refusals name; journalFile: where a block program keeps its run journal; arguments: the
    // command line, for the day's log.
    TCtlRun(TLine& line, int sendIntervalMs, TDeskSettingsOf settings, TCtlRequest request,
            QStringList arguments, QString journalFile, QObject* parent = nullptr);
    ~TCtlRun() override;

    const TCtlRequest& Request() const { return RunRequest; }
    // Marks the run's frames in the traffic log with the program they are for (TDesk::SetOrigin).
    void SetOrigin(const QString& origin);
    // Starts the run; a refusal ends it before this returns.
    void Start();
    // Ends the run early, in order (why: what asked for it, "asked to end (SIGINT)").
    void Stop(const QString& why);
    bool HasEnded() const { return Ended; }
    // The block program or scan in hand, in words; empty for a command or once it has ended.
    QString Running() const;

signals:
    // A line of standard output (for people or a JSON object, as the request asks), without its
    // line end.
    void Printed(const QString& line);
    // A line for standard error, without the program's name.
    void Warned(const QString& text);
    void Progress(const QString& text);
    // A line of the day's log, with its source in brackets: "[quorvanectl] key 3 enter".
    void Logged(const QString& line);
    // The run has ended and settled, with its exit status.
    void Finished(int status);

private:
    void Refuse(const QString& result, const QString& reason, int status);
    void Print(const QString& line, const QByteArray& json);
    void LogLine(const QString& line);
    void StartScan();
    void StartBlockProgram(const TBlockProgram& program);
    void StartCommand();
    void Finish(int status);

    TLine& Line;
    const TDeskSettingsOf Settings;
    const TCtlRequest RunRequest;
    const QStringList Arguments;
    const QString JournalFile;
    std::unique_ptr<TDesk> Desk;
    std::unique_ptr<TDeskCommandRun> CommandRun;
    TQueuedFramesSettling Settling;
    QString RunningWords;
    int Status = 0;
    bool Started = false;
    bool Ended = false;
};
