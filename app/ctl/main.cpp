// quorvanectl: the desk on the command line. It takes the line as the window does (the same
// settings, port assignments, lock and daily log file), runs one command on it and ends with an
// exit status that tells how it went. It never waits for a person.

#include "CommandLine.h"
#include "ConfiguredCommPortDriver.h"
#include "Console.h"
#include "CtlOutput.h"
#include "CtlRequest.h"
#include "CtlRun.h"
#include "DailyLogFile.h"
#include "DeskReport.h"
#include "DeskSettings.h"
#include "InstanceLock.h"
#include "Line.h"
#include "LineLogDigest.h"
#include "RunJournal.h"
#include "SettingsStore.h"
#include "StoredPortSettings.h"
#include "TerminationRequest.h"

#include <csignal>
#include <memory>
#include <optional>
#include <QCoreApplication>
#include <QDate>
#include <QDir>

namespace
{

// The link's own pace: a send tick every 50 ms, and the time-out after 100 of them.
constexpr int SendIntervalMs = 50;

const QString ProgramName = QStringLiteral("quorvanectl");

// A run that ends before any projector was addressed: the reason on standard error, and as a JSON
// object for a program that reads standard output.
int Refuse(const TCtlRequest& request, const QString& result, const QString& reason, int status)
{
    PrintForCommandLine(stderr, ProgramName + QStringLiteral(": ") + reason + '\n');
    if (request.Json)
        PrintForCommandLine(stdout,
                            QString::fromUtf8(DeskFailureJson(request, result, reason)) + '\n',
                            TCommandLineText::Json);
    return status;
}

QString HolderWords(const std::optional<TLockHolder>& holder)
{
    if (!holder || holder->Program.isEmpty())
        return QStringLiteral("the line is held by another Quorvane program");
    return QStringLiteral("the line is held by %1 (process %2)")
        .arg(holder->Program)
        .arg(holder->ProcessId);
}

} // namespace

int main(int argc, char* argv[])
{
#ifdef Q_OS_UNIX
    // Output whose reader has gone fails to be written instead of ending the program, perhaps
    // between the two pieces of a block write.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    const QCoreApplication application(argc, argv);
    const TCtlRequest request = ParseCtlRequest(QCoreApplication::arguments().mid(1));
    switch (request.kind) {
    case TCtlRequest::Kind::Help:
        PrintForCommandLine(stdout, CtlHelpText());
        return DeskExit::Done;
    case TCtlRequest::Kind::CommandHelp:
        PrintForCommandLine(stdout, CtlCommandHelpText(request.Command));
        return DeskExit::Done;
    case TCtlRequest::Kind::Version:
        PrintForCommandLine(stdout, VersionText() + '\n');
        return DeskExit::Done;
    case TCtlRequest::Kind::UsageError:
        PrintForCommandLine(stderr, ProgramName + QStringLiteral(": ") + request.Error + '\n' +
                                        CtlUsageText());
        return DeskExit::Usage;
    case TCtlRequest::Kind::Run:
        break;
    }

    if (const QString file = IrregularSettingsFile(); !file.isEmpty())
        return Refuse(request, QStringLiteral("no-settings"),
                      QStringLiteral("the settings file %1 is not a regular file and is not read; "
                                     "nothing was sent")
                          .arg(QDir::toNativeSeparators(file)),
                      DeskExit::NotAllDone);
    // The line has one owner: the window, or one quorvanectl at a time.
    const std::unique_ptr<SettingsStore> settings = OpenSettingsStore();
    TInstanceLock lock(settings->fileName());
    if (!lock.TryLock())
        return Refuse(request, QStringLiteral("line-held"), HolderWords(lock.Holder()),
                      DeskExit::LineHeld);

    TCtlOutput output(!request.Json && IsTerminal(stdout),
                      request.Json ? TCommandLineText::Json : TCommandLineText::ForPeople);
    // A line on standard error for whoever runs the program, below the progress line.
    const auto warn = [&output](const QString& text) {
        output.WipeProgress();
        PrintForCommandLine(stderr, ProgramName + QStringLiteral(": ") + text + '\n');
    };

    // The traffic log goes into the window's daily log file, with the command and its results.
    TDailyLogFile logFile(TDailyLogFile::StandardDirectory());
    logFile.RemoveOldFiles(QDate::currentDate());
    QObject::connect(&logFile, &TDailyLogFile::WriteFailed,
                     [&warn](const QString& fileName, const QString& reason) {
                         warn(QStringLiteral("the log file %1 cannot be written (%2)")
                                  .arg(QDir::toNativeSeparators(fileName), reason));
                     });
    const auto logLine = [&logFile](const QString& line) {
        logFile.Append(QStringLiteral("[%1] %2").arg(ProgramName, line));
    };
    // A block program of this desk that was cut short (killed, the power lost) left its journal:
    // told by the next program that holds the line, whatever it is asked to do.
    const QString journalFile = TRunJournal::FileName(logFile.Directory(), settings->fileName());
    if (const QString cutShort = TRunJournal::TakeLeftOver(journalFile); !cutShort.isEmpty()) {
        warn(cutShort);
        logLine(cutShort);
    }

    // The port of this run, never written back.
    const int storedPort = ReadDeskSettings(*settings).ComPort;
    int portNumber = storedPort;
    QString givenDevice;
    if (request.Port) {
        // A device named outright serves as port 1 for this run.
        portNumber = request.Port->Device.isEmpty() ? request.Port->Number : 1;
        givenDevice = request.Port->Device;
    }
    auto port = std::make_unique<ConfiguredCommPortDriver>([&settings, givenDevice] {
        PortSettings ports = ReadPortSettings(*settings);
        if (!givenDevice.isEmpty())
            ports.AssignedDevices.insert(1, givenDevice);
        return ports;
    });
    if (!IsPortNumber(portNumber))
        return Refuse(request, QStringLiteral("no-port"),
                      QStringLiteral("no port chosen (ComPort %1 in %2); --port N or --port "
                                     "DEVICE chooses one")
                          .arg(storedPort)
                          .arg(QDir::toNativeSeparators(settings->fileName())),
                      DeskExit::LineUnavailable);

    // The traffic log, its noise summed up.
    TLineLogDigest linkLog([&logFile](const QDateTime& time, const QString& text) {
        logFile.Append(time, QStringLiteral("[link] ") + text);
    });
    TLine line(port.release(), SendIntervalMs);
    QObject::connect(&line, &TLine::LogLine, &linkLog, &TLineLogDigest::Add);
    line.ChoosePort(portNumber);

    QObject::connect(&output, &TCtlOutput::Closed, [&] {
        logLine(QStringLiteral("standard output closed: the run goes on, told here only"));
    });
    // Why the port does not open, for whoever reads standard error, once per reason.
    QObject::connect(&line, &TLine::OpenFailureLogged, warn);

    TCtlRun run(line, SendIntervalMs, *settings, request, QCoreApplication::arguments().mid(1),
                journalFile);
    QObject::connect(&run, &TCtlRun::Printed, &output, &TCtlOutput::Print);
    QObject::connect(&run, &TCtlRun::Warned, warn);
    QObject::connect(&run, &TCtlRun::Progress, &output, &TCtlOutput::ShowProgress);
    QObject::connect(&run, &TCtlRun::Logged, [&logFile](const QString& line) { logFile.Append(line); });
    int status = DeskExit::Done;
    // The event loop ends once the run has ended and the frames queued before its end (after a
    // stop, those already on their way) have had their answers: nothing is left half sent.
    QObject::connect(&run, &TCtlRun::Finished, [&status](int runStatus) {
        status = runStatus;
        QCoreApplication::quit();
    });
    // A request to end (Ctrl-C, SIGTERM, SIGHUP) stops the run in order: it says where it stopped
    // and why, and the frames already queued still get their answers. A second request ends the
    // program at once, by its signal, once the log file has kept that the run was cut.
    TerminationRequest termination(TerminationRequest::Catching::TerminationAndInterrupt);
    QString stopReason;
    QObject::connect(&termination, &TerminationRequest::Requested, [&](const QString& signalName) {
        if (!stopReason.isEmpty()) {
            logLine(QStringLiteral("cut short: asked again to end (%1); the program ends at once")
                        .arg(signalName));
            output.WipeProgress();
            linkLog.Flush(QDateTime::currentDateTime());
            logFile.Flush();
            termination.EndByTheSignal();
        }
        stopReason = QStringLiteral("asked to end (%1)").arg(signalName);
        logLine(stopReason);
        run.Stop(stopReason);
    });
    run.Start();
    if (!run.HasEnded())
        QCoreApplication::exec();
    output.WipeProgress();
    linkLog.Flush(QDateTime::currentDateTime());
    logFile.Flush();
    return status;
}
