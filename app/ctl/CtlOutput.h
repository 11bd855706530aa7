#pragma once

// quorvanectl's standard output: the run's lines, for people or as JSON, and for a person at a
// terminal the progress line, which each step writes over and which is wiped before a line is
// printed, so that the lines stand alone in the scroll-back. Without a terminal (a file, a pipe, a
// program) the output holds the lines only.
//
// Output that can no longer be written (its reader has gone, as after `quorvanectl fast-setup 3.1
// | head -4`, or its terminal was closed) ends the printing, never the run: Closed tells it once,
// and the run goes on to its end, which the log file keeps.

#include "Console.h"

#include <QObject>
#include <QString>

class TCtlOutput : public QObject
{
    Q_OBJECT
public:
    // progressShown: a person at a terminal reads the output; kind: the lines are for people or
    // JSON.
    TCtlOutput(bool progressShown, TCommandLineText kind, QObject* parent = nullptr);

    // A line, without its line end.
    void Print(const QString& line);
    void ShowProgress(const QString& text);
    // Takes the progress line away; the cursor stands at its start.
    void WipeProgress();

signals:
    // Standard output could not be written: nothing more is printed.
    void Closed();

private:
    void Write(const QString& text);

    bool Open = true;
    bool ProgressShown;
    TCommandLineText Kind;
    qsizetype ProgressWidth = 0; // of the progress line written last
};
