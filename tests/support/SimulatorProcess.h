#pragma once

// quorvane-sim as a child process, for the tests and benchmarks that put the program on its line.
// The simulator's path is QUORVANE_SIM, which the simulatorprocess target defines. A simulator
// still running at the end is stopped.
//
// The line's device is a link of this object's own that leads to the simulator's pseudo-terminal,
// not the pseudo-terminal's /dev/pts name: the kernel gives a freed pseudo-terminal number to the
// next one opened on the machine, so a program that opens the old name again after its simulator
// ended (as it does after a lost device) would reach the line of another test's simulator. The
// link goes when the simulator goes, as a pulled-out adapter takes its device node with it.

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class SimulatorProcess
{
public:
    ~SimulatorProcess() { Stop(); }

    // Starts it and reads its ready line; Device is then the link to its line, and when it serves
    // the line on a TCP port too (--tcp, --rfc2217) NetworkAddress the address. False, with what it
    // said, when it does not get that far.
    bool Start(const QStringList& arguments, QString& failure)
    {
        const QString link = LinkDirectory.filePath(QStringLiteral("line"));
        Process.start(QStringLiteral(QUORVANE_SIM), arguments + QStringList{"--link", link});
        const bool ready = !ReadLine().isEmpty();
        Device = ready ? link : QString();
        const bool network = arguments.contains(QStringLiteral("--tcp")) ||
                             arguments.contains(QStringLiteral("--rfc2217"));
        NetworkAddress = ready && network ? ReadLine() : QString();
        failure = QString::fromLocal8Bit(Process.readAllStandardError()) + Process.errorString();
        return ready && network != NetworkAddress.isEmpty();
    }

    // What it wrote on standard error since the last call (its log with --verbose).
    QString TakeStandardError() { return QString::fromLocal8Bit(Process.readAllStandardError()); }

    // Ends a running simulator with SIGTERM, as an operator ends it, and waits for its end; false
    // when it does not then end by itself with exit code 0 within ten seconds. The simulator
    // removes its link itself.
    bool Stop()
    {
        if (Process.state() == QProcess::NotRunning)
            return true;
        Process.terminate(); // SIGTERM
        return Process.waitForFinished(10000) && Process.exitStatus() == QProcess::NormalExit &&
               Process.exitCode() == 0;
    }

    // Ends it with SIGKILL in the middle of whatever it does, as when the line's device is pulled
    // out, and removes the link that it had no time to remove. QProcess signals only a process
    // that still runs: the id of one that has ended is 0, and a signal to 0 would reach the whole
    // process group, the test runner with it.
    void Kill()
    {
        Process.kill();
        Process.waitForFinished(10000);
        QFile::remove(Device);
    }

    QString Device;
    QString NetworkAddress;

private:
    QTemporaryDir LinkDirectory;

    QString ReadLine()
    {
        while (Process.waitForStarted(5000) && !Process.canReadLine() &&
               Process.waitForReadyRead(10000)) {
        }
        return QString::fromLocal8Bit(Process.readLine()).trimmed();
    }

    QProcess Process;
};
