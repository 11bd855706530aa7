#pragma once

// quorvane-sim as a child process, for the tests and benchmarks that put the program on its line.
// The simulator's path is QUORVANE_SIM, which the simulatorprocess target defines. A simulator
// still running at the end is stopped.

#include <csignal>
#include <QProcess>
#include <QStringList>

class SimulatorProcess
{
public:
    ~SimulatorProcess() { Stop(); }

    // Starts it and reads its ready line, the device of its line, into Device; false, with what it
    // said, when it does not get that far.
    bool Start(const QStringList& arguments, QString& failure)
    {
        Process.start(QStringLiteral(QUORVANE_SIM), arguments);
        while (Process.waitForStarted(5000) && !Process.canReadLine() &&
               Process.waitForReadyRead(10000)) {
        }
        Device = QString::fromLocal8Bit(Process.readLine()).trimmed();
        failure = QString::fromLocal8Bit(Process.readAllStandardError()) + Process.errorString();
        return !Device.isEmpty();
    }

    // Ends a running simulator with SIGTERM, as an operator ends it, and waits for its end; false
    // when it does not then end by itself with exit code 0 within ten seconds.
    bool Stop()
    {
        if (Process.state() == QProcess::NotRunning)
            return true;
        ::kill(pid_t(Process.processId()), SIGTERM);
        return Process.waitForFinished(10000) && Process.exitStatus() == QProcess::NormalExit &&
               Process.exitCode() == 0;
    }

    // Ends it with SIGKILL in the middle of whatever it does, as when the line's device is pulled
    // out.
    void Kill()
    {
        ::kill(pid_t(Process.processId()), SIGKILL);
        Process.waitForFinished(10000);
    }

    QString Device;

private:
    QProcess Process;
};
