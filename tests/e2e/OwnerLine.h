#pragma once

// The owner of a line and the programs it serves, for the end-to-end tests: `quorvanectl serve`
// or a quorvanectl of its own run holding the simulator's line, the socket where it serves, more
// simulators for more lines, and the output of a running program read as it comes.

#include "CtlLine.h"
#include "LineIdentity.h"
#include "LineLock.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

// A quorvanectl that runs on, with what it has printed on standard output so far.
struct TRunningCtl {
    QProcess Process;
    QString Out;

    // Waits until its standard output holds text; false when it does not within timeoutMs (or
    // the program has ended without printing it).
    bool WaitForOutput(const QString& text, int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        Out += QString::fromLocal8Bit(Process.readAllStandardOutput());
        while (!Out.contains(text) && !deadline.hasExpired() &&
               Process.state() != QProcess::NotRunning) {
            Process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
            Out += QString::fromLocal8Bit(Process.readAllStandardOutput());
        }
        return Out.contains(text);
    }
};

// The test classes derive from it beside QObject.
class OwnerLine : public CtlLine
{
protected:
    // The owner's socket of the line a device leads to.
    static QString OwnerSocket(const QString& device)
    {
        return TLineLock::SocketName(LineIdentity(device));
    }

    // Starts `quorvanectl ARGUMENTS serve` and waits until it serves; false, with what it said,
    // when it does not.
    bool StartServe(TRunningCtl& serve, const QStringList& arguments, QString& failure)
    {
        StartCtl(serve.Process, arguments + QStringList{"serve"});
        if (serve.WaitForOutput("quorvanectl: serving the line ", RunTimeoutMs))
            return true;
        failure = serve.Out + QString::fromLocal8Bit(serve.Process.readAllStandardError());
        return false;
    }

    // Ends a serve with SIGTERM and waits for its end: its output and exit status.
    CtlRun EndServe(TRunningCtl& serve)
    {
        serve.Process.terminate();
        CtlRun run = FinishCtl(serve.Process);
        run.out.prepend(serve.Out);
        return run;
    }

    // Starts another simulator of projectors 1 to 3 with options; false, with why, when it
    // does not start.
    static bool StartSimulator(SimulatorProcess& simulator, const QStringList& options,
                               QString& failure)
    {
        return simulator.Start(QStringList{"--first", "1", "--last", "3"} + options, failure);
    }
};
