// quorvanectl: the desk on the command line. It takes the line as the window does (the same
// settings, port assignments, lock and daily log file), runs one command on it and ends with an
// exit status that tells how it went. It never waits for a person.

#include "BlockRun.h"
#include "CommandLine.h"
#include "ConfiguredCommPortDriver.h"
#include "Console.h"
#include "CtlOutput.h"
#include "CtlRequest.h"
#include "DailyLogFile.h"
#include "Desk.h"
#include "DeskBlockProgram.h"
#include "DeskCommandRun.h"
#include "DeskReport.h"
#include "DeskSettings.h"
#include "InstanceLock.h"
#include "Line.h"
#include "LineLogDigest.h"
#include "QueuedFramesSettling.h"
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

// The block program of a request, over the directory named or the one of its set.
TBlockProgram BlockProgramFor(const TCtlRequest& request, const TDeskSettings& desk)
{
    const TBlockSet* set = BlockSetOf(request.SetVersion);
    TBlockProgram program = BlockProgramOf(request, set ? desk.*set->Directory : request.Directory);
    // No one is there to see an aborted compare put its projector back: the program ends at once.
    program.LeaveSourceOnAbort = true;
    return program;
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
    const TBlockProgram program = BlockProgramFor(request, desk);
    // Every command for the range, the block programs' rule: the scan asks every address.
    if (!request.Projector && request.Command != TDeskCommand::Scan)
        if (const auto refusal = RefuseEmptyRange(program, desk.FirstProjector, desk.LastProjector))
            return Refuse(request, QStringLiteral("no-projector"),
                          BlockProgramRefusalLine(*refusal, settings->fileName()),
                          DeskExit::NotAllDone);
    if (IsBlockProgram(request.Command)) {
        // A write run or a compare without its directory would find no block file for any
        // projector; a read run makes its directory once its heading is told.
        std::optional<TBlockProgramRefusal> refusal = RefuseNoDirectory(program);
        if (!refusal && program.Mode != TBlockRun::ReadRun)
            refusal = CheckBlockDirectory(program).Refusal;
        if (refusal)
            return Refuse(request, QStringLiteral("no-directory"),
                          BlockProgramRefusalLine(*refusal, settings->fileName()),
                          DeskExit::NotAllDone);
    }

    logLine(QCoreApplication::arguments().mid(1).join(QLatin1Char(' ')));

    // The traffic log, its noise summed up.
    TLineLogDigest linkLog([&logFile](const QDateTime& time, const QString& text) {
        logFile.Append(time, QStringLiteral("[link] ") + text);
    });
    TLine line(port.release(), SendIntervalMs);
    QObject::connect(&line, &TLine::LogLine, &linkLog, &TLineLogDigest::Add);
    line.ChoosePort(portNumber);
    TDesk lineDesk(line, SendIntervalMs);
    lineDesk.SetRange(desk.FirstProjector, desk.LastProjector);

    QObject::connect(&output, &TCtlOutput::Closed, [&] {
        logLine(QStringLiteral("standard output closed: the run goes on, told here only"));
    });
    // Why the port does not open, for whoever reads standard error, once per reason.
    QObject::connect(&line, &TLine::OpenFailureLogged, warn);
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
    // The event loop ends once the frames queued before the run's end (after a stop, those
    // already on their way) have had their answers: nothing is left half sent.
    TQueuedFramesSettling settling(line, lineDesk.AnswerWaitMs());
    QObject::connect(&settling, &TQueuedFramesSettling::Settled, &QCoreApplication::quit);
    if (request.Command == TDeskCommand::Scan) {
        QObject::connect(&termination, &TerminationRequest::Requested, &lineDesk,
                         [&] { lineDesk.CancelScan(stopReason); });
        QObject::connect(&lineDesk, &TDesk::ScanProgress,
                         [&](const TLineScan& state) { showProgress(ScanProgressLine(state)); });
        QObject::connect(&lineDesk, &TDesk::ScanAddressDone,
                         [&](int addr, const TScanResult& result) {
                             print(ScanAddressLine(addr, result), ScanAddressJson(addr, result));
                             logLine(ScanAddressLine(addr, result));
                         });
        QObject::connect(&lineDesk, &TDesk::ScanFinished, [&](const TScanEnd& end) {
            // The addresses the scan did not come to, for a program that reads every one.
            for (int addr = end.Report.Done() + 1; addr <= TScanReport::AddressCount; ++addr)
                print(QString(), end.LeftOutJson(addr));
            print(ProgramName + QStringLiteral(": ") + end.Words(), DeskClosingJson(end.Closing()));
            logLine(end.Words());
            status = end.ExitStatus();
            // Also when the scan ends in StartScan, before the loop runs (no port for the first
            // question): the settling tells its end from the loop.
            settling.Start();
        });
        lineDesk.StartScan();
        QCoreApplication::exec();
    } else if (IsBlockProgram(request.Command)) {
        // The block program's log goes where the window's goes, and to people on standard output.
        const auto blocksLog = [&](const QString& text) {
            logFile.Append(QStringLiteral("[blocks] ") + text);
            if (!request.Json)
                output.Print(text);
        };
        if (request.Command == TDeskCommand::FastSetup)
            logFile.Append(QStringLiteral("[fast setup] ") + program.Heading);
        blocksLog(program.Heading);
        if (program.Mode == TBlockRun::ReadRun) {
            const TBlockDirectoryCheck directory = CheckBlockDirectory(program);
            if (directory.Refusal)
                return Refuse(request, QStringLiteral("no-directory"),
                              BlockProgramRefusalLine(*directory.Refusal, settings->fileName()),
                              DeskExit::NotAllDone);
            if (directory.Made)
                blocksLog(MadeDirectoryLine(program.Directory));
        }
        TDeskBlockPrograms& programs = lineDesk.BlockPrograms();
        QObject::connect(&termination, &TerminationRequest::Requested, &programs,
                         [&] { programs.Interrupt(stopReason); });
        programs.KeepRunJournal(journalFile);
        QObject::connect(&programs, &TDeskBlockPrograms::JournalWriteFailed,
                         [&warn](const QString& fileName, const QString& reason) {
                             warn(QStringLiteral("the run journal %1 cannot be written (%2)")
                                      .arg(QDir::toNativeSeparators(fileName), reason));
                         });
        QObject::connect(&programs, &TDeskBlockPrograms::Logged, blocksLog);
        QObject::connect(&programs, &TDeskBlockPrograms::Progress,
                         [&](const TBlockProgramProgress& progress) {
                             if (!progress.Words.isEmpty())
                                 showProgress(progress.Words);
                         });
        QObject::connect(&programs, &TDeskBlockPrograms::BlockResult,
                         [&](const TBlockResult& result) {
                             if (request.Json)
                                 print(QString(), BlockResultJson(result));
                         });
        QObject::connect(&programs, &TDeskBlockPrograms::Ended, [&](const TBlockProgramEnd& end) {
            print(ProgramName + QStringLiteral(": ") + end.ClosingLine(),
                  DeskClosingJson(end.Closing));
            logLine(end.ClosingLine());
            status = end.ExitStatus;
            settling.Start();
        });
        programs.Start(program);
        QCoreApplication::exec();
    } else {
        // The desk runs the command; the event loop runs until it has finished and settled.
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
                             warn(words);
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
    output.WipeProgress();
    linkLog.Flush(QDateTime::currentDateTime());
    logFile.Flush();
    return status;
}
