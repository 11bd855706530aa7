// quorvanectl: the desk on the command line. It takes the line as the window does (the same
// settings, port assignments, lock and daily log file), runs one command on it and ends with an
// exit status that tells how it went. It never waits for a person.

#include "CommandLine.h"
#include "ConfiguredCommPortDriver.h"
#include "StoredPortSettings.h"
#include "Console.h"
#include "CtlProgress.h"
#include "CtlReport.h"
#include "CtlRequest.h"
#include "CtlRun.h"
#include "DailyLogFile.h"
#include "DeskSettings.h"
#include "InstanceLock.h"
#include "Line.h"
#include "SettingsStore.h"

#include <memory>
#include <QCoreApplication>
#include <QDate>
#include <QDir>

namespace
{

constexpr int LowestAddress = 1;
constexpr int HighestAddress = 16;
constexpr int HighestPortNumber = 16;
// The link's own pace: a send tick every 50 ms, and the time-out after 100 of them.
constexpr int SendIntervalMs = 50;
constexpr int LinkTimeoutMs = TLine::TimeoutResetTicks * SendIntervalMs;

const QString ProgramName = QStringLiteral("quorvanectl");

// A run that ends before any projector was addressed: the reason on standard error, and as a JSON
// object for a program that reads standard output.
int Refuse(const TCtlRequest& request, const QString& result, const QString& reason, int status)
{
    PrintForCommandLine(stderr, ProgramName + QStringLiteral(": ") + reason + '\n');
    if (request.Json)
        PrintForCommandLine(stdout,
                            QString::fromUtf8(CtlFailureJson(request, result, reason)) + '\n');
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

// The projectors a command goes to: the one named, or the range as far as addresses exist.
QList<int> Projectors(const TCtlRequest& request, const TDeskSettings& desk)
{
    if (request.Projector)
        return {*request.Projector};
    QList<int> projectors;
    for (int n = qMax(desk.FirstProjector, LowestAddress);
         n <= qMin(desk.LastProjector, HighestAddress); ++n)
        projectors.append(n);
    return projectors;
}

} // namespace

int main(int argc, char* argv[])
{
    const QCoreApplication application(argc, argv);
    const TCtlRequest request = ParseCtlRequest(QCoreApplication::arguments().mid(1));
    switch (request.kind) {
    case TCtlRequest::Kind::Help:
        PrintForCommandLine(stdout, CtlHelpText());
        return CtlExit::Done;
    case TCtlRequest::Kind::Version:
        PrintForCommandLine(stdout, VersionText() + '\n');
        return CtlExit::Done;
    case TCtlRequest::Kind::UsageError:
        PrintForCommandLine(stderr, ProgramName + QStringLiteral(": ") + request.Error + '\n' +
                                        CtlUsageText());
        return CtlExit::Usage;
    case TCtlRequest::Kind::Run:
        break;
    }

    // The line has one owner: the window, or one quorvanectl at a time.
    const std::unique_ptr<SettingsStore> settings = OpenSettingsStore();
    TInstanceLock lock(settings->fileName());
    if (!lock.TryLock())
        return Refuse(request, QStringLiteral("line-held"), HolderWords(lock.Holder()),
                      CtlExit::LineHeld);

    // The settings of this run, never written back.
    TDeskSettings desk = ReadDeskSettings(*settings);
    if (request.FirstProjector)
        desk.FirstProjector = *request.FirstProjector;
    if (request.LastProjector)
        desk.LastProjector = *request.LastProjector;
    int portNumber = desk.ComPort;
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
    if (portNumber < 1 || portNumber > HighestPortNumber)
        return Refuse(request, QStringLiteral("no-port"),
                      QStringLiteral("no port chosen (ComPort %1 in %2); --port N or --port "
                                     "DEVICE chooses one")
                          .arg(desk.ComPort)
                          .arg(QDir::toNativeSeparators(settings->fileName())),
                      CtlExit::LineUnavailable);
    const QList<int> projectors = Projectors(request, desk);
    if (projectors.isEmpty())
        return Refuse(request, QStringLiteral("no-projector"),
                      QStringLiteral("no projector in the range %1 to %2; nothing was sent")
                          .arg(desk.FirstProjector)
                          .arg(desk.LastProjector),
                      CtlExit::NotAllDone);

    // The traffic log goes into the window's daily log file, with the command and its results.
    TDailyLogFile logFile(TDailyLogFile::StandardDirectory());
    logFile.RemoveOldFiles(QDate::currentDate());
    QObject::connect(
        &logFile, &TDailyLogFile::WriteFailed, [](const QString& fileName, const QString& reason) {
            PrintForCommandLine(stderr,
                                QStringLiteral("%1: the log file %2 cannot be "
                                               "written (%3)\n")
                                    .arg(ProgramName, QDir::toNativeSeparators(fileName), reason));
        });
    const auto logLine = [&logFile](const QString& line) {
        logFile.Append(QStringLiteral("[%1] %2").arg(ProgramName, line));
    };
    logLine(QCoreApplication::arguments().mid(1).join(QLatin1Char(' ')));

    TLine line(port.release(), SendIntervalMs);
    QObject::connect(&line, &TLine::LogLine, &logFile, [&logFile](const QString& text) {
        logFile.Append(QStringLiteral("[link] ") + text);
    });
    line.ComPortIndex = portNumber;

    TCtlProgress progress(!request.Json && IsTerminal(stdout));
    TCtlRun run(line, request, LinkTimeoutMs);
    QObject::connect(&run, &TCtlRun::Doing,
                     [&progress](const QString& text) { progress.Show(text); });
    QObject::connect(&run, &TCtlRun::ResultReady, [&](const TCtlResult& result) {
        progress.Wipe();
        PrintForCommandLine(stdout, (request.Json ? QString::fromUtf8(CtlResultJson(result))
                                                  : CtlResultLine(result)) +
                                        '\n');
        logLine(CtlResultLine(result));
    });
    const QList<TCtlResult> results = run.Run(projectors);
    progress.Wipe();
    logFile.Flush();
    return CtlExitStatus(results);
}
