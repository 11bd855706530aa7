// quorvanectl: the desk on the command line. It takes the line as the window does (the same
// settings, port assignments, lock and daily log file), runs one command on it and ends with an
// exit status that tells how it went. It never waits for a person.

#include "BlockRun.h"
#include "CommandLine.h"
#include "ConfiguredCommPortDriver.h"
#include "Console.h"
#include "CtlBlockProgram.h"
#include "CtlOutput.h"
#include "DeskReport.h"
#include "CtlRequest.h"
#include "CtlScan.h"
#include "DailyLogFile.h"
#include "Desk.h"
#include "DeskCommandRun.h"
#include "DeskSettings.h"
#include "InstanceLock.h"
#include "Line.h"
#include "RunJournal.h"
#include "LineLogDigest.h"
#include "SettingsStore.h"
#include "StoredPortSettings.h"
#include "TerminationRequest.h"

#include <csignal>
#include <memory>
#include <optional>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace
{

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

// The projectors a command goes to: the one named, or the range as far as addresses exist.
QList<int> Projectors(const TCtlRequest& request, const TDeskSettings& desk)
{
    if (request.Projector)
        return {*request.Projector};
    const TAddressRange range = ExistingAddresses(desk.FirstProjector, desk.LastProjector);
    QList<int> projectors;
    for (int n = range.First; n <= range.Last; ++n)
        projectors.append(n);
    return projectors;
}

bool IsBlockProgram(TDeskCommand command)
{
    return command == TDeskCommand::FastSetup || command == TDeskCommand::Compare ||
           command == TDeskCommand::ReadAll || command == TDeskCommand::WriteAll;
}

// A block program's run: what it does, in which directory, under which name.
struct TBlockProgramPlan {
    int Mode = TBlockRun::ReadRun;
    QString Directory;
    QString Name;    // "fast setup 3.1", as the window's closing line names it
    QString Heading; // the first line of its log, "Writing all Blocks from DIR"
    // Why it cannot start; empty when it can.
    QString Refusal;
};

// Why there is no directory of that name: it does not exist, or it is something else.
QString NoDirectoryWords(const QString& directory)
{
    const QString shown = QDir::toNativeSeparators(directory);
    return QFileInfo::exists(directory) ? shown + QStringLiteral(" is not a directory")
                                        : "the directory " + shown + " does not exist";
}

TBlockProgramPlan PlanBlockProgram(const TCtlRequest& request, const TDeskSettings& desk,
                                   const QString& settingsFile)
{
    TBlockProgramPlan plan;
    plan.Directory = request.Directory;
    if (!request.SetVersion.isEmpty()) {
        const bool v3 = request.SetVersion == u"3.1";
        plan.Directory = v3 ? desk.BlockDirVersion3 : desk.BlockDirVersion2;
        if (plan.Directory.trimmed().isEmpty())
            plan.Refusal =
                QStringLiteral("no block set %1: %2 is empty in %3; nothing was read or written")
                    .arg(request.SetVersion,
                         v3 ? QStringLiteral("BlockDirVersion3")
                            : QStringLiteral("BlockDirVersion2"),
                         QDir::toNativeSeparators(settingsFile));
    }
    switch (request.Command) {
    case TDeskCommand::FastSetup:
        plan.Mode = TBlockRun::WriteRun;
        plan.Name = "fast setup " + request.SetVersion;
        plan.Heading = "Writing all Blocks from " + plan.Directory;
        break;
    case TDeskCommand::WriteAll:
        plan.Mode = TBlockRun::WriteRun;
        plan.Name = TBlockRun::ModeName(plan.Mode);
        plan.Heading = "Writing all Blocks from " + plan.Directory;
        break;
    case TDeskCommand::Compare:
        plan.Mode = TBlockRun::CompareRun;
        plan.Name = request.SetVersion.isEmpty() ? TBlockRun::ModeName(plan.Mode)
                                                 : "compare with set " + request.SetVersion;
        plan.Heading = "Comparing all Blocks with " + plan.Directory;
        break;
    default:
        plan.Mode = TBlockRun::ReadRun;
        plan.Name = TBlockRun::ModeName(plan.Mode);
        plan.Heading = "Reading all Blocks to " + plan.Directory;
        break;
    }
    // A write run or a compare without its directory would find no block file for any projector;
    // a read run makes its directory, as the window does.
    if (plan.Refusal.isEmpty() && plan.Mode != TBlockRun::ReadRun &&
        !QFileInfo(plan.Directory).isDir())
        plan.Refusal = QStringLiteral("%1; nothing was %2")
                           .arg(NoDirectoryWords(plan.Directory), plan.Mode == TBlockRun::WriteRun
                                                                      ? QStringLiteral("written")
                                                                      : QStringLiteral("compared"));
    return plan;
}

// After a stop: the frames still queued go out and get their answers, each within the link's
// time-out, so that no block write is left half sent. Through a port that is not open, or no
// longer, nothing can go out: the program does not wait for it.
void FinishQueuedFrames(TLine& line)
{
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(int(line.SendQueue.size() + 1) * LinkTimeoutMs);
    while ((!line.SendQueue.isEmpty() || line.AwaitedAnswers > 0) && limit.isActive() &&
           line.CommPortDriver1->IsOpen())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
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
    // A block program of this desk that was cut short (killed, the power lost) left its journal:
    // told by the next program that holds the line, whatever it is asked to do.
    const QString journalFile = TRunJournal::FileName(logFile.Directory(), settings->fileName());
    if (const QString cutShort = TRunJournal::TakeLeftOver(journalFile); !cutShort.isEmpty()) {
        PrintForCommandLine(stderr, ProgramName + QStringLiteral(": ") + cutShort + '\n');
        logLine(cutShort);
    }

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
    if (!IsPortNumber(portNumber))
        return Refuse(request, QStringLiteral("no-port"),
                      QStringLiteral("no port chosen (ComPort %1 in %2); --port N or --port "
                                     "DEVICE chooses one")
                          .arg(desk.ComPort)
                          .arg(QDir::toNativeSeparators(settings->fileName())),
                      DeskExit::LineUnavailable);
    const QList<int> projectors = Projectors(request, desk);
    if (projectors.isEmpty() && request.Command != TDeskCommand::Scan)
        return Refuse(request, QStringLiteral("no-projector"),
                      QStringLiteral("no projector in the range %1 to %2; nothing was sent")
                          .arg(desk.FirstProjector)
                          .arg(desk.LastProjector),
                      DeskExit::NotAllDone);
    const TBlockProgramPlan plan = PlanBlockProgram(request, desk, settings->fileName());
    if (IsBlockProgram(request.Command) && !plan.Refusal.isEmpty())
        return Refuse(request, QStringLiteral("no-directory"), plan.Refusal, DeskExit::NotAllDone);

    logLine(QCoreApplication::arguments().mid(1).join(QLatin1Char(' ')));

    // The traffic log, its noise summed up.
    TLineLogDigest linkLog([&logFile](const QDateTime& time, const QString& text) {
        logFile.Append(time, QStringLiteral("[link] ") + text);
    });
    TLine line(port.release(), SendIntervalMs);
    QObject::connect(&line, &TLine::LogLine, &linkLog, &TLineLogDigest::Add);
    line.ComPortIndex = portNumber;

    TCtlOutput output(!request.Json && IsTerminal(stdout),
                      request.Json ? TCommandLineText::Json : TCommandLineText::ForPeople);
    QObject::connect(&output, &TCtlOutput::Closed, [&] {
        logLine(QStringLiteral("standard output closed: the run goes on, told here only"));
    });
    // Why the port does not open, for whoever reads standard error, once per reason.
    QObject::connect(&line, &TLine::OpenFailureLogged, [&output](const QString& text) {
        output.WipeProgress();
        PrintForCommandLine(stderr, ProgramName + QStringLiteral(": ") + text + '\n');
    });
    const auto showProgress = [&output](const QString& text) { output.ShowProgress(text); };
    // A line of the output, for people or as JSON, below the progress line; people are not told
    // of an empty line.
    const auto print = [&](const QString& line, const QByteArray& json) {
        if (request.Json || !line.isEmpty())
            output.Print(request.Json ? QString::fromUtf8(json) : line);
    };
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
    });
    int status = DeskExit::Done;
    if (request.Command == TDeskCommand::Scan) {
        TCtlScan scan(line, SendIntervalMs);
        QObject::connect(&termination, &TerminationRequest::Requested, &scan,
                         [&] { scan.Stop(stopReason); });
        QObject::connect(&scan, &TCtlScan::Doing, showProgress);
        QObject::connect(&scan, &TCtlScan::AddressResult,
                         [&](const QString& text, const QByteArray& json) {
                             print(text, json);
                             if (!text.isEmpty())
                                 logLine(text);
                         });
        QObject::connect(&scan, &TCtlScan::Closing,
                         [&](const QString& text, const QByteArray& json) {
                             print(ProgramName + QStringLiteral(": ") + text, json);
                             logLine(text);
                         });
        status = scan.Run();
    } else if (IsBlockProgram(request.Command)) {
        // The block program's log goes where the window's goes, and to people on standard output.
        const auto blocksLog = [&](const QString& text) {
            logFile.Append(QStringLiteral("[blocks] ") + text);
            if (!request.Json)
                output.Print(text);
        };
        if (request.Command == TDeskCommand::FastSetup)
            logFile.Append(QStringLiteral("[fast setup] ") + plan.Heading);
        blocksLog(plan.Heading);
        if (plan.Mode == TBlockRun::ReadRun && !QFileInfo(plan.Directory).isDir()) {
            if (QFileInfo::exists(plan.Directory))
                return Refuse(request, QStringLiteral("no-directory"),
                              NoDirectoryWords(plan.Directory) +
                                  QStringLiteral("; nothing was read"),
                              DeskExit::NotAllDone);
            if (!QDir().mkpath(plan.Directory))
                return Refuse(request, QStringLiteral("no-directory"),
                              QStringLiteral("the directory %1 does not exist and cannot be made; "
                                             "nothing was read")
                                  .arg(QDir::toNativeSeparators(plan.Directory)),
                              DeskExit::NotAllDone);
            blocksLog("Made the directory \"" + plan.Directory + '"');
        }
        TCtlBlockProgram program(line, request.Command, plan.Name, plan.Mode, projectors.first(),
                                 projectors.last(), plan.Directory);
        QObject::connect(&termination, &TerminationRequest::Requested, &program,
                         [&] { program.Stop(stopReason); });
        program.JournalFile = journalFile;
        QObject::connect(&program, &TCtlBlockProgram::JournalWriteFailed,
                         [](const QString& fileName, const QString& reason) {
                             PrintForCommandLine(
                                 stderr, QStringLiteral("%1: the run journal %2 cannot be written "
                                                        "(%3)\n")
                                             .arg(ProgramName, QDir::toNativeSeparators(fileName),
                                                  reason));
                         });
        QObject::connect(&program, &TCtlBlockProgram::Logged, blocksLog);
        QObject::connect(&program, &TCtlBlockProgram::Doing, showProgress);
        QObject::connect(&program, &TCtlBlockProgram::BlockResult, [&](const QByteArray& json) {
            if (request.Json)
                print(QString(), json);
        });
        QObject::connect(&program, &TCtlBlockProgram::Closing,
                         [&](const QString& text, const QByteArray& json) {
                             print(ProgramName + QStringLiteral(": ") + text, json);
                             logLine(text);
                         });
        status = program.Run();
    } else {
        // The desk runs the command; the event loop runs until it has finished and settled.
        TDesk lineDesk(line, SendIntervalMs);
        lineDesk.SetRange(desk.FirstProjector, desk.LastProjector);
        const std::unique_ptr<TDeskCommandRun> run = lineDesk.CommandRun(request);
        QObject::connect(&termination, &TerminationRequest::Requested, run.get(),
                         [&] { run->Stop(stopReason); });
        QObject::connect(run.get(), &TDeskCommandRun::Doing, showProgress);
        QObject::connect(run.get(), &TDeskCommandRun::ResultReady, [&](const TDeskResult& result) {
            print(DeskResultLine(result), DeskResultJson(result));
            logLine(DeskResultLine(result));
        });
        // Projectors that a stop left out are not done either; a program gets their results too.
        QObject::connect(run.get(), &TDeskCommandRun::LeftOut,
                         [&](const QString& words, const QList<TDeskResult>& left) {
                             output.WipeProgress();
                             PrintForCommandLine(stderr,
                                                 ProgramName + QStringLiteral(": ") + words + '\n');
                             logLine(words);
                             if (request.Json) {
                                 for (const TDeskResult& result : left)
                                     output.Print(QString::fromUtf8(DeskResultJson(result)));
                             }
                         });
        QObject::connect(run.get(), &TDeskCommandRun::Finished,
                         [&](const TDeskClosing& closing, int runStatus) {
                             status = runStatus;
                             if (request.Json)
                                 output.Print(QString::fromUtf8(DeskClosingJson(closing)));
                             logLine(closing.Outcome);
                         });
        QObject::connect(run.get(), &TDeskCommandRun::Settled, &QCoreApplication::quit);
        run->Start();
        QCoreApplication::exec();
    }
    // The command run has finished the frames queued before a stop itself.
    if (!stopReason.isEmpty() &&
        (request.Command == TDeskCommand::Scan || IsBlockProgram(request.Command)))
        FinishQueuedFrames(line);
    output.WipeProgress();
    linkLog.Flush(QDateTime::currentDateTime());
    logFile.Flush();
    return status;
}
