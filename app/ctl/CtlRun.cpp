#include "CtlRun.h"

#include "BlockRun.h"
#include "Desk.h"
#include "DeskBlockProgram.h"
#include "DeskCommandRun.h"
#include "DeskReport.h"
#include "DeskSettings.h"
#include "Line.h"

#include <QDir>

namespace
{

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

TDeskSettings SettingsOfTheRun(const TCtlRequest& request, TDeskSettings settings)
{
    if (request.FirstProjector)
        settings.FirstProjector = *request.FirstProjector;
    if (request.LastProjector)
        settings.LastProjector = *request.LastProjector;
    return settings;
}

TCtlRun::TCtlRun(TLine& line, int sendIntervalMs, TDeskSettingsOf settings,
                 TCtlRequest request, QStringList arguments, QString journalFile, QObject* parent)
    : QObject(parent), Line(line), Settings(std::move(settings)), RunRequest(std::move(request)),
      Arguments(std::move(arguments)), JournalFile(std::move(journalFile)),
      Desk(std::make_unique<TDesk>(line, sendIntervalMs)), Settling(line, line.AnswerWaitMs())
{
    connect(&Settling, &TQueuedFramesSettling::Settled, this, [this] { Finish(Status); });
}

TCtlRun::~TCtlRun() = default;

void TCtlRun::SetOrigin(const QString& origin)
{
    Desk->SetOrigin(origin);
}

QString TCtlRun::Running() const
{
    return Ended ? QString() : RunningWords;
}

void TCtlRun::Refuse(const QString& result, const QString& reason, int status)
{
    emit Warned(reason);
    if (RunRequest.Json)
        emit Printed(QString::fromUtf8(DeskFailureJson(RunRequest, result, reason)));
    Finish(status);
}

void TCtlRun::Print(const QString& line, const QByteArray& json)
{
    // People are not told of an empty line.
    if (RunRequest.Json || !line.isEmpty())
        emit Printed(RunRequest.Json ? QString::fromUtf8(json) : line);
}

void TCtlRun::LogLine(const QString& line)
{
    emit Logged(QStringLiteral("[quorvanectl] ") + line);
}

void TCtlRun::Finish(int status)
{
    if (Ended)
        return;
    Ended = true;
    emit Finished(status);
}

void TCtlRun::Start()
{
    if (Started)
        return;
    Started = true;
    const TDeskSettings desk = SettingsOfTheRun(RunRequest, Settings.Values);
    Desk->SetRange(desk.FirstProjector, desk.LastProjector);
    const TBlockProgram program = BlockProgramFor(RunRequest, desk);
    // Every command for the range, the block programs' rule: the scan asks every address.
    if (!RunRequest.Projector && RunRequest.Command != TDeskCommand::Scan)
        if (const auto refusal = RefuseEmptyRange(program, desk.FirstProjector, desk.LastProjector))
            return Refuse(QStringLiteral("no-projector"),
                          BlockProgramRefusalLine(*refusal, Settings.File),
                          DeskExit::NotAllDone);
    if (IsBlockProgram(RunRequest.Command)) {
        // A write run or a compare without its directory would find no block file for any
        // projector; a read run makes its directory once its heading is told.
        std::optional<TBlockProgramRefusal> refusal = RefuseNoDirectory(program);
        if (!refusal && program.Mode != TBlockRun::ReadRun)
            refusal = CheckBlockDirectory(program).Refusal;
        if (refusal)
            return Refuse(QStringLiteral("no-directory"),
                          BlockProgramRefusalLine(*refusal, Settings.File),
                          DeskExit::NotAllDone);
    }

    LogLine(Arguments.join(QLatin1Char(' ')));
    if (RunRequest.Command == TDeskCommand::Scan)
        StartScan();
    else if (IsBlockProgram(RunRequest.Command))
        StartBlockProgram(program);
    else
        StartCommand();
}

void TCtlRun::Stop(const QString& why)
{
    if (!Started || Ended)
        return;
    if (RunRequest.Command == TDeskCommand::Scan)
        Desk->CancelScan(why);
    else if (IsBlockProgram(RunRequest.Command))
        Desk->BlockPrograms().Interrupt(why);
    else if (CommandRun)
        CommandRun->Stop(why);
}

void TCtlRun::StartScan()
{
    RunningWords = QStringLiteral("scan");
    connect(Desk.get(), &TDesk::ScanProgress, this,
            [this](const TLineScan& state) { emit Progress(ScanProgressLine(state)); });
    connect(Desk.get(), &TDesk::ScanAddressDone, this, [this](int addr, const TScanResult& result) {
        Print(ScanAddressLine(addr, result), ScanAddressJson(addr, result));
        LogLine(ScanAddressLine(addr, result));
    });
    connect(Desk.get(), &TDesk::ScanFinished, this, [this](const TScanEnd& end) {
        // The addresses the scan did not come to, for a program that reads every one.
        for (int addr = end.Report.Done() + 1; addr <= TScanReport::AddressCount; ++addr)
            Print(QString(), end.LeftOutJson(addr));
        Print(QStringLiteral("quorvanectl: ") + end.Words(), DeskClosingJson(end.Closing()));
        LogLine(end.Words());
        Status = end.ExitStatus();
        // Also when the scan ends in StartScan (no port for the first question): the settling
        // tells its end from the event loop.
        Settling.Start();
    });
    Desk->StartScan();
}

void TCtlRun::StartBlockProgram(const TBlockProgram& program)
{
    RunningWords = program.Heading;
    // The block program's log goes where the window's goes, and to people on standard output.
    const auto blocksLog = [this](const QString& text) {
        emit Logged(QStringLiteral("[blocks] ") + text);
        if (!RunRequest.Json)
            emit Printed(text);
    };
    if (RunRequest.Command == TDeskCommand::FastSetup)
        emit Logged(QStringLiteral("[fast setup] ") + program.Heading);
    blocksLog(program.Heading);
    if (program.Mode == TBlockRun::ReadRun) {
        const TBlockDirectoryCheck directory = CheckBlockDirectory(program);
        if (directory.Refusal)
            return Refuse(QStringLiteral("no-directory"),
                          BlockProgramRefusalLine(*directory.Refusal, Settings.File),
                          DeskExit::NotAllDone);
        if (directory.Made)
            blocksLog(MadeDirectoryLine(program.Directory));
    }
    TDeskBlockPrograms& programs = Desk->BlockPrograms();
    programs.KeepRunJournal(JournalFile);
    connect(&programs, &TDeskBlockPrograms::JournalWriteFailed, this,
            [this](const QString& fileName, const QString& reason) {
                emit Warned(QStringLiteral("the run journal %1 cannot be written (%2)")
                                .arg(QDir::toNativeSeparators(fileName), reason));
            });
    connect(&programs, &TDeskBlockPrograms::Logged, this, blocksLog);
    connect(&programs, &TDeskBlockPrograms::Progress, this,
            [this](const TBlockProgramProgress& progress) {
                if (!progress.Words.isEmpty())
                    emit Progress(progress.Words);
            });
    connect(&programs, &TDeskBlockPrograms::BlockResult, this, [this](const TBlockResult& result) {
        if (RunRequest.Json)
            Print(QString(), BlockResultJson(result));
    });
    connect(&programs, &TDeskBlockPrograms::Ended, this, [this](const TBlockProgramEnd& end) {
        Print(QStringLiteral("quorvanectl: ") + end.ClosingLine(), DeskClosingJson(end.Closing));
        LogLine(end.ClosingLine());
        Status = end.ExitStatus;
        Settling.Start();
    });
    programs.Start(program);
}

void TCtlRun::StartCommand()
{
    // The desk runs the command; the run ends once it has finished and settled.
    CommandRun = Desk->CommandRun(RunRequest);
    TDeskCommandRun* run = CommandRun.get();
    connect(run, &TDeskCommandRun::Doing, this, &TCtlRun::Progress);
    connect(run, &TDeskCommandRun::ResultReady, this, [this](const TDeskResult& result) {
        Print(DeskResultLine(result), DeskResultJson(result));
        LogLine(DeskResultLine(result));
    });
    // Projectors that a stop left out are not done either; a program gets their results too.
    connect(run, &TDeskCommandRun::LeftOut, this,
            [this](const QString& words, const QList<TDeskResult>& left) {
                emit Warned(words);
                LogLine(words);
                if (RunRequest.Json) {
                    for (const TDeskResult& result : left)
                        emit Printed(QString::fromUtf8(DeskResultJson(result)));
                }
            });
    connect(run, &TDeskCommandRun::Finished, this,
            [this](const TDeskClosing& closing, int runStatus) {
                Status = runStatus;
                if (RunRequest.Json)
                    emit Printed(QString::fromUtf8(DeskClosingJson(closing)));
                LogLine(closing.Outcome);
            });
    connect(run, &TDeskCommandRun::Settled, this, [this] { Finish(Status); });
    run->Start();
}
