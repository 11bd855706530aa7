// quorvanectl: the desk on the command line. It takes the line as the window does (the same
// settings, port assignments, lock and daily log file), runs one command on it and ends with an
// exit status that tells how it went. It never waits for a person. A line that another program
// holds gets the request through that program, its owner, which runs it and reports back; the
// program that holds a line serves the others while it runs ("serve": until asked to end).

#include "CommandLine.h"
#include "ConfiguredCommPortDriver.h"
#include "Console.h"
#include "CtlForwarding.h"
#include "CtlOutput.h"
#include "CtlStatus.h"
#include "CtlRequest.h"
#include "CtlRun.h"
#include "DailyLogFile.h"
#include "DeskReport.h"
#include "DeskSettings.h"
#include "LineIdentity.h"
#include "LineLock.h"
#include "LineService.h"
#include "Line.h"
#include "LineLogDigest.h"
#include "QueuedFramesSettling.h"
#include "RemoteDeskHost.h"
#include "RunJournal.h"
#include "ServedFaces.h"
#include "SettingsStore.h"
#include "StoredPortSettings.h"
#include "TerminationRequest.h"

#include <csignal>
#include <memory>
#include <optional>
#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QTimer>

namespace
{

// The link's own pace: a send tick every 50 ms, and the time-out after 100 of them.
constexpr int SendIntervalMs = 50;
// How often a request that waits for a busy line looks again.
constexpr int RetryMs = 250;
// How long a request that an ending owner sent back tries the line again, with or without
// --wait: the owner lets go of the line once its last frames have had their answers.
constexpr qint64 SentBackRetryMs = 10000;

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

// Runs the event loop for ms, or until quit.
void RunEventsFor(int ms)
{
    QTimer::singleShot(ms, &QCoreApplication::quit);
    QCoreApplication::exec();
}

// A request to end (Ctrl-C, SIGTERM, SIGHUP) stops what runs in order (stop, with the reason);
// a second one ends the program at once, by its signal, once cutShort has kept why.
class TEndRequests
{
public:
    TEndRequests()
    {
        QObject::connect(&Termination, &TerminationRequest::Requested,
                         [this](const QString& signalName) {
                             if (!Reason.isEmpty()) {
                                 if (CutShort)
                                     CutShort(QStringLiteral("cut short: asked again to end (%1); "
                                                             "the program ends at once")
                                                  .arg(signalName));
                                 Termination.EndByTheSignal();
                             }
                             Reason = QStringLiteral("asked to end (%1)").arg(signalName);
                             if (Stop)
                                 Stop(Reason);
                         });
    }
    // What the first request stops, and what the second one keeps before the end.
    std::function<void(const QString& why)> Stop;
    std::function<void(const QString& why)> CutShort;
    const QString& Asked() const { return Reason; }

private:
    TerminationRequest Termination{TerminationRequest::Catching::TerminationAndInterrupt};
    QString Reason;
};

// Hands the request to the owner of its line and shows what the owner reports; nothing when no
// owner answers on the line's socket, or the owner sent the request back as it ended (sentBack).
std::optional<int> Forward(const QString& socketName, const TDeskSettingsOf& settings,
                           const TCtlRequest& request,
                           TCtlOutput& output, const std::function<void(const QString&)>& warn,
                           TEndRequests& endRequests, bool& sentBack)
{
    TCtlForwarding forwarding(socketName, settings, request, QCoreApplication::arguments().mid(1));
    QObject::connect(&forwarding, &TCtlForwarding::Printed, &output, &TCtlOutput::Print);
    QObject::connect(&forwarding, &TCtlForwarding::Warned, warn);
    QObject::connect(&forwarding, &TCtlForwarding::Progress, &output, &TCtlOutput::ShowProgress);
    std::optional<int> status;
    // The socket may tell at once that nobody listens, before the event loop runs.
    bool ended = false;
    QObject::connect(&forwarding, &TCtlForwarding::Finished, [&](int runStatus) {
        status = runStatus;
        ended = true;
        QCoreApplication::quit();
    });
    QObject::connect(&forwarding, &TCtlForwarding::Unreachable, [&ended] {
        ended = true;
        QCoreApplication::quit();
    });
    QObject::connect(&forwarding, &TCtlForwarding::SentBack, [&] {
        sentBack = true;
        ended = true;
        QCoreApplication::quit();
    });
    endRequests.Stop = [&forwarding](const QString& why) { forwarding.Stop(why); };
    forwarding.Start();
    if (!ended)
        QCoreApplication::exec();
    endRequests.Stop = nullptr;
    return status;
}

// Serves the line until asked to end; then takes no more requests, stops the runs under way in
// order and ends once they have.
int ServeLine(TLineService& service, TServedFaces& faces, const QString& lineIdentity,
              const std::function<void(const QString&)>& logLine, TEndRequests& endRequests)
{
    const QString serving = QStringLiteral("serving the line %1 (process %2) until asked to end")
                                .arg(QDir::toNativeSeparators(lineIdentity))
                                .arg(QCoreApplication::applicationPid());
    logLine(serving);
    PrintForCommandLine(stdout, ProgramName + QStringLiteral(": ") + serving + '\n');
    for (const QString& face : faces.Told()) {
        logLine(face);
        PrintForCommandLine(stdout, ProgramName + QStringLiteral(": ") + face + '\n');
    }
    endRequests.Stop = [&](const QString& why) {
        logLine(why);
        faces.Close();
        service.Close(QStringLiteral("the owner of the line is ending (%1)").arg(why));
        service.StopRuns(QStringLiteral("the owner of the line was %1").arg(why));
    };
    QCoreApplication::exec();
    logLine(QStringLiteral("served the line %1 until asked to end")
                .arg(QDir::toNativeSeparators(lineIdentity)));
    return DeskExit::Done;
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
    case TCtlRequest::Kind::Serve:
    case TCtlRequest::Kind::Status:
        break;
    }

    if (const QString file = IrregularSettingsFile(); !file.isEmpty())
        return Refuse(request, QStringLiteral("no-settings"),
                      QStringLiteral("the settings file %1 is not a regular file and is not read; "
                                     "nothing was sent")
                          .arg(QDir::toNativeSeparators(file)),
                      DeskExit::NotAllDone);
    const std::unique_ptr<SettingsStore> settings = OpenSettingsStore();
    TCtlOutput output(!request.Json && IsTerminal(stdout),
                      request.Json ? TCommandLineText::Json : TCommandLineText::ForPeople);
    // A line on standard error for whoever runs the program, below the progress line.
    const std::function<void(const QString&)> warn = [&output](const QString& text) {
        output.WipeProgress();
        PrintForCommandLine(stderr, ProgramName + QStringLiteral(": ") + text + '\n');
    };

    // The port of this run, never written back.
    // The desk's settings as this program reads them: whoever runs the request runs it with them.
    const TDeskSettingsOf deskSettings{ReadDeskSettings(*settings), settings->fileName()};
    const int storedPort = deskSettings.Values.ComPort;
    int portNumber = storedPort;
    QString givenDevice;
    if (request.Port) {
        // A device named outright serves as port 1 for this run.
        portNumber = request.Port->Device.isEmpty() ? request.Port->Number : 1;
        givenDevice = request.Port->Device;
    }
    const auto readPorts = [&settings, givenDevice] {
        PortSettings ports = ReadPortSettings(*settings);
        if (!givenDevice.isEmpty())
            ports.AssignedDevices.insert(1, givenDevice);
        return ports;
    };
    if (request.kind == TCtlRequest::Kind::Status)
        return TellLineOwners(request, readPorts(), request.Port ? QList<int>{portNumber}
                                                                 : QList<int>(),
                              output);
    if (!IsPortNumber(portNumber))
        return Refuse(request, QStringLiteral("no-port"),
                      QStringLiteral("no port chosen (ComPort %1 in %2); --port N or --port "
                                     "DEVICE chooses one")
                          .arg(storedPort)
                          .arg(QDir::toNativeSeparators(settings->fileName())),
                      DeskExit::LineUnavailable);

    // The line has one owner at a time, whatever the settings store of each program: the one that
    // holds its lock. A request for a line held by another goes to that owner, which runs it.
    const QString lineIdentity = LineIdentity(readPorts().DeviceName(portNumber));
    TLineLock lock(lineIdentity);
    TEndRequests endRequests;
    QDeadlineTimer waitLimit(qint64(request.WaitSeconds) * 1000);
    TLineLock::TTry taken = lock.TryLock();
    while (taken == TLineLock::TTry::Held) {
        if (request.kind == TCtlRequest::Kind::Serve)
            return Refuse(request, QStringLiteral("line-held"), HolderWords(lock.Holder()),
                          DeskExit::LineHeld);
        bool sentBack = false;
        if (const std::optional<int> status =
                Forward(TLineLock::SocketName(lineIdentity), deskSettings, request, output, warn,
                        endRequests, sentBack))
            return *status;
        if (sentBack && waitLimit.remainingTime() < SentBackRetryMs)
            waitLimit = QDeadlineTimer(SentBackRetryMs);
        // Nobody answered: the owner has just ended, or has not begun to serve yet.
        taken = lock.TryLock();
        if (taken != TLineLock::TTry::Held)
            break;
        if (waitLimit.hasExpired() || !endRequests.Asked().isEmpty())
            return Refuse(request, QStringLiteral("line-held"),
                          HolderWords(lock.Holder()) + QStringLiteral(", which takes no requests now"),
                          DeskExit::LineHeld);
        RunEventsFor(RetryMs);
    }
    if (taken == TLineLock::TTry::Failed)
        return Refuse(request, QStringLiteral("no-lock"),
                      QStringLiteral("the line %1 cannot be locked: %2; nothing was sent")
                          .arg(QDir::toNativeSeparators(lineIdentity), lock.Problem()),
                      DeskExit::LineUnavailable);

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
    // A block program of this desk on this line that was cut short (killed, the power lost) left
    // its journal: told by the next program that holds the line, whatever it is asked to do.
    const QString journalFile =
        TRunJournal::FileName(logFile.Directory(), settings->fileName(), lineIdentity);
    if (const QString cutShort = TRunJournal::TakeLeftOver(journalFile); !cutShort.isEmpty()) {
        warn(cutShort);
        logLine(cutShort);
    }

    // The traffic log, its noise summed up.
    TLineLogDigest linkLog([&logFile](const QDateTime& time, const QString& text) {
        logFile.Append(time, QStringLiteral("[link] ") + text);
    });
    TLine line(new ConfiguredCommPortDriver(readPorts), SendIntervalMs);
    QObject::connect(&line, &TLine::LogLine, &linkLog, &TLineLogDigest::Add);
    line.ChoosePort(portNumber);
    endRequests.CutShort = [&](const QString& why) {
        logLine(why);
        output.WipeProgress();
        linkLog.Flush(QDateTime::currentDateTime());
        logFile.Flush();
    };

    QObject::connect(&output, &TCtlOutput::Closed, [&] {
        logLine(QStringLiteral("standard output closed: the run goes on, told here only"));
    });
    // Why the port does not open, for whoever reads standard error, once per reason.
    QObject::connect(&line, &TLine::OpenFailureLogged, warn);

    // The other programs of the user that ask for this line are served meanwhile.
    const bool serving = request.kind == TCtlRequest::Kind::Serve;
    TLineService service(line, SendIntervalMs, journalFile,
                         {serving ? QStringLiteral("quorvanectl serve") : ProgramName,
                          QCoreApplication::applicationPid(), QDateTime::currentDateTime(),
                          lineIdentity});
    QObject::connect(&service, &TLineService::Logged,
                     [&logFile](const QString& text) { logFile.Append(text); });
    if (QString why; !service.Listen(TLineLock::SocketName(lineIdentity), &why)) {
        if (serving)
            return Refuse(request, QStringLiteral("no-socket"),
                          QStringLiteral("cannot serve the line %1: %2")
                              .arg(QDir::toNativeSeparators(lineIdentity), why),
                          DeskExit::LineUnavailable);
        warn(QStringLiteral("other programs cannot reach the line meanwhile: ") + why);
    } else {
        lock.SetServes(true);
    }
    // The program ends once the runs it served have ended and the frames queued on its line have
    // had their answers: a window's frames through it too (the second piece of a block write).
    TQueuedFramesSettling settling(line, line.AnswerWaitMs());
    QObject::connect(&service, &TLineService::AllEnded, &settling, &TQueuedFramesSettling::Start);
    QObject::connect(&settling, &TQueuedFramesSettling::Settled, &QCoreApplication::quit);
    // The network faces run the requests of their clients on the line as the service runs
    // those of the programs, with the desk's settings as they stand when a request comes, and
    // serve's own range of --first and --last.
    TRemoteDeskHost desk(line, [&settings, &request] {
        settings->sync();
        return TDeskSettingsOf{SettingsOfTheRun(request, ReadDeskSettings(*settings)),
                               settings->fileName()};
    });
    desk.SetService(&service);
    QObject::connect(&desk, &TRemoteDeskHost::Logged,
                     [&logFile](const QString& text) { logFile.Append(text); });
    TServedFaces faces;
    if (QString why; serving && !faces.Start(request, desk, &why))
        return Refuse(request, QStringLiteral("no-face"), why, DeskExit::LineUnavailable);
    int status = DeskExit::Done;
    if (serving) {
        status = ServeLine(service, faces, lineIdentity, logLine, endRequests);
    } else {
        TCtlRun run(line, SendIntervalMs, deskSettings, request,
                    QCoreApplication::arguments().mid(1), journalFile);
        QObject::connect(&run, &TCtlRun::Printed, &output, &TCtlOutput::Print);
        QObject::connect(&run, &TCtlRun::Warned, warn);
        QObject::connect(&run, &TCtlRun::Progress, &output, &TCtlOutput::ShowProgress);
        QObject::connect(&run, &TCtlRun::Logged,
                         [&logFile](const QString& text) { logFile.Append(text); });
        service.SetOwnerRunning([&run] { return run.Running(); });
        // The event loop ends once the run has ended and the frames queued before its end (after
        // a stop, those already on their way) have had their answers: nothing is left half sent;
        // and once the runs of the programs served meanwhile have ended too.
        QObject::connect(&run, &TCtlRun::Finished, [&](int runStatus) {
            status = runStatus;
            service.Close(QStringLiteral("the owner of the line has ended its own run"));
        });
        endRequests.Stop = [&](const QString& why) {
            logLine(why);
            run.Stop(why);
            service.StopRuns(why);
        };
        run.Start();
        if (service.RunsUnderWay() > 0 || !run.HasEnded())
            QCoreApplication::exec();
    }
    output.WipeProgress();
    linkLog.Flush(QDateTime::currentDateTime());
    logFile.Flush();
    return status;
}
