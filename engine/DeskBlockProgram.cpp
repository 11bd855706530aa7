#include "DeskBlockProgram.h"

#include "BlockFile.h"
#include "Desk.h"
#include "Line.h"
#include "RunJournal.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

namespace
{

// Why a block of a read or write run was not read or written; empty when it was.
QString FateReason(TBlockRun::BlockFate fate)
{
    switch (fate) {
    case TBlockRun::BlockFate::NotReceived:
        return QStringLiteral("no block came from the projector");
    case TBlockRun::BlockFate::Refused:
        return QStringLiteral("the projector refused the block write (NAK)");
    case TBlockRun::BlockFate::NotAccepted:
        return QStringLiteral("the projector did not acknowledge both pieces of the block write");
    case TBlockRun::BlockFate::Read:
    case TBlockRun::BlockFate::Written:
        break;
    }
    return QString();
}

QString ComparisonName(TBlockComparison::Outcome outcome)
{
    switch (outcome) {
    case TBlockComparison::Outcome::Equal:
        return QStringLiteral("equal");
    case TBlockComparison::Outcome::Differs:
        return QStringLiteral("different");
    case TBlockComparison::Outcome::NoFile:
        return QStringLiteral("no-file");
    case TBlockComparison::Outcome::Unreadable:
        return QStringLiteral("unreadable");
    case TBlockComparison::Outcome::NoBlock:
        return QStringLiteral("no-block");
    }
    return QString();
}

QString EndName(TBlockRun::End end)
{
    switch (end) {
    case TBlockRun::End::Running:
        return QStringLiteral("running");
    case TBlockRun::End::Finished:
        return QStringLiteral("finished");
    case TBlockRun::End::Aborted:
        return QStringLiteral("aborted");
    case TBlockRun::End::Halted:
        return QStringLiteral("halted");
    case TBlockRun::End::Stopped:
        return QStringLiteral("stopped");
    case TBlockRun::End::Interrupted:
        return QStringLiteral("interrupted");
    }
    return QString();
}

TBlockProgramRefusal RefusalOf(TBlockProgramRefusal::Kind what, const TBlockProgram& program)
{
    TBlockProgramRefusal refusal;
    refusal.What = what;
    refusal.Program = program;
    return refusal;
}

// What a run of the mode did not do: "read", "written", "compared".
QString NotDoneWord(int mode)
{
    switch (mode) {
    case TBlockRun::ReadRun:
        return QStringLiteral("read");
    case TBlockRun::WriteRun:
        return QStringLiteral("written");
    default:
        return QStringLiteral("compared");
    }
}

} // namespace

QString BlockSetProgramName(int mode, const QString& version)
{
    return (mode == TBlockRun::WriteRun ? QStringLiteral("fast setup ")
                                        : QStringLiteral("compare with set ")) +
           version;
}

TBlockProgram BlockProgramOf(const TDeskRequest& request, const QString& directory)
{
    TBlockProgram program;
    program.Command = request.Command;
    program.SetVersion = request.SetVersion;
    program.Directory = directory;
    switch (request.Command) {
    case TDeskCommand::FastSetup:
    case TDeskCommand::WriteAll:
        program.Mode = TBlockRun::WriteRun;
        program.Heading = "Writing all Blocks from " + directory;
        break;
    case TDeskCommand::Compare:
        program.Mode = TBlockRun::CompareRun;
        program.Heading = "Comparing all Blocks with " + directory;
        break;
    default:
        program.Mode = TBlockRun::ReadRun;
        program.Heading = "Reading all Blocks to " + directory;
        break;
    }
    program.Name = program.SetVersion.isEmpty()
                       ? TBlockRun::ModeName(program.Mode)
                       : BlockSetProgramName(program.Mode, program.SetVersion);
    return program;
}

std::optional<TBlockProgramRefusal> RefuseEmptyRange(const TBlockProgram& program,
                                                     int firstProjector, int lastProjector)
{
    if (!ExistingAddresses(firstProjector, lastProjector).IsEmpty())
        return std::nullopt;
    TBlockProgramRefusal refusal = RefusalOf(TBlockProgramRefusal::Kind::NoProjector, program);
    refusal.FirstProjector = firstProjector;
    refusal.LastProjector = lastProjector;
    return refusal;
}

std::optional<TBlockProgramRefusal> RefuseNoDirectory(const TBlockProgram& program)
{
    if (!program.Directory.trimmed().isEmpty())
        return std::nullopt;
    return RefusalOf(TBlockProgramRefusal::Kind::NoDirectory, program);
}

TBlockDirectoryCheck CheckBlockDirectory(const TBlockProgram& program)
{
    const QString& directory = program.Directory;
    if (QFileInfo(directory).isDir())
        return {};
    if (QFileInfo::exists(directory))
        return {RefusalOf(TBlockProgramRefusal::Kind::NotADirectory, program)};
    if (program.Mode != TBlockRun::ReadRun)
        return {RefusalOf(TBlockProgramRefusal::Kind::NoSuchDirectory, program)};
    if (!QDir().mkpath(directory))
        return {RefusalOf(TBlockProgramRefusal::Kind::CannotMake, program)};
    return {std::nullopt, true};
}

QString MadeDirectoryLine(const QString& directory)
{
    return QStringLiteral("Made the directory \"%1\"").arg(directory);
}

QString BlockProgramRefusalLine(const TBlockProgramRefusal& refusal, const QString& settingsFile)
{
    const TBlockProgram& program = refusal.Program;
    const QString shown = QDir::toNativeSeparators(program.Directory);
    const QString notDone = QStringLiteral("; nothing was ") + NotDoneWord(program.Mode);
    switch (refusal.What) {
    case TBlockProgramRefusal::Kind::NoProjector:
        return QStringLiteral("no projector in the range %1 to %2; nothing was sent")
            .arg(refusal.FirstProjector)
            .arg(refusal.LastProjector);
    case TBlockProgramRefusal::Kind::NoDirectory: {
        if (program.SetVersion.isEmpty())
            return QStringLiteral("no directory given") + notDone;
        const TBlockSet* set = BlockSetOf(program.SetVersion);
        return QStringLiteral("no block set %1: %2 is empty in %3; nothing was read or written")
            .arg(program.SetVersion,
                 set ? QLatin1String(set->SettingsValue) : QLatin1String("its value"),
                 QDir::toNativeSeparators(settingsFile));
    }
    case TBlockProgramRefusal::Kind::NotADirectory:
        return shown + QStringLiteral(" is not a directory") + notDone;
    case TBlockProgramRefusal::Kind::NoSuchDirectory:
        return "the directory " + shown + " does not exist" + notDone;
    case TBlockProgramRefusal::Kind::CannotMake:
        return "the directory " + shown + " does not exist and cannot be made" + notDone;
    }
    return QString();
}

QByteArray BlockResultJson(const TBlockResult& result)
{
    QJsonObject object{
        {QStringLiteral("command"), DeskCommandName(result.Command)},
        {QStringLiteral("projector"), result.Projector},
        {QStringLiteral("source"), result.Source},
        {QStringLiteral("result"), result.Result},
        {QStringLiteral("file"), result.File},
    };
    if (!result.Reason.isEmpty())
        object.insert(QStringLiteral("reason"), result.Reason);
    return DeskJsonLine(object);
}

TDeskBlockPrograms::TDeskBlockPrograms(TDesk& desk) : Desk(desk)
{
    Timer.setInterval(TickMs);
    connect(&Timer, &QTimer::timeout, this, &TDeskBlockPrograms::Tick);
}

void TDeskBlockPrograms::KeepRunJournal(const QString& fileName)
{
    delete Journal;
    Journal = new TRunJournal(fileName, this);
    connect(Journal, &TRunJournal::WriteFailed, this, &TDeskBlockPrograms::JournalWriteFailed);
}

bool TDeskBlockPrograms::Start(const TBlockProgram& program)
{
    if (!Desk.BlockProgramRefusalWhileScanning().isEmpty())
        return false;
    if (Current) {
        // A run still in progress gives way, and says where it was interrupted; its object goes
        // once the event loop has it, as this may be called while it is at work.
        Interrupt(Current->Name + QStringLiteral(" gave way to ") + program.Name);
        Current->disconnect(this);
        Current->deleteLater();
    }
    const TAddressRange range = Desk.Addresses();
    Program = program;
    FirstProjector = range.First;
    LastProjector = range.Last;
    InterruptReason.clear();
    Settled.clear();
    Current =
        new TBlockRun(Desk.Line(), program.Mode, range.First, range.Last, program.Directory,
                      Desk.Origin(), this);
    Current->Name = program.Name;
    Current->LeaveSourceOnAbort = program.LeaveSourceOnAbort;
    connect(Current, &TBlockRun::Logged, this, &TDeskBlockPrograms::Logged);
    connect(Current, &TBlockRun::TickBegins, this, [this](int projector, int, int step) {
        // In 64 bits: a range read from the settings may start far from the addresses.
        emit TickBegins(qint64(projector) * TBlockRun::StepsPerProjector + step);
    });
    connect(Current, &TBlockRun::Progress, this,
            [this](int projector, int source, int step, int idle) {
                TBlockProgramProgress progress{projector, source, step, idle, Program.Mode, {}};
                if (projector <= LastProjector)
                    progress.Words =
                        QStringLiteral("%1: projector %2 (%3..%4), source %5, step %6 of %7")
                            .arg(Program.Name)
                            .arg(projector)
                            .arg(FirstProjector)
                            .arg(LastProjector)
                            .arg(source)
                            .arg(step)
                            .arg(TBlockRun::StepsPerProjector);
                emit Progress(progress);
            });
    connect(Current, &TBlockRun::BlockSettled, this,
            [this](int projector, int source, TBlockRun::BlockFate fate) {
                Settle(projector, source, TBlockRun::FateName(fate), FateReason(fate));
            });
    connect(Current, &TBlockRun::Compared, this, [this](const TBlockComparison& comparison) {
        const bool equal = comparison.outcome == TBlockComparison::Outcome::Equal;
        Settle(comparison.projector, comparison.source, ComparisonName(comparison.outcome),
               equal ? QString() : comparison.Text());
    });
    connect(Current, &TBlockRun::Ended, this, &TDeskBlockPrograms::Finish);
    if (Journal)
        Journal->Follow(*Current);
    emit Started(*Current);
    Current->Start();
    Timer.start();
    return true;
}

void TDeskBlockPrograms::Tick()
{
    if (Current)
        Current->Tick();
}

void TDeskBlockPrograms::Stop()
{
    if (Current)
        Current->Stop();
    Timer.stop();
}

void TDeskBlockPrograms::Interrupt(const QString& why)
{
    if (!Running())
        return;
    InterruptReason = why;
    Current->Interrupt(why);
}

void TDeskBlockPrograms::Settle(int projector, int source, const QString& result,
                                const QString& reason)
{
    Settled.insert({projector, source});
    emit BlockResult({Program.Command, projector, source, result,
                      BlockFile::FileName(Program.Directory, projector, source), reason});
}

void TDeskBlockPrograms::Finish(TBlockRun::End end)
{
    Timer.stop();
    const TBlockRun& run = *Current;
    TBlockProgramEnd ending;
    ending.Ending = end;
    ending.Mode = run.SeqMode;
    ending.Succeeded = run.Succeeded();
    ending.Name = run.Name;
    ending.Outcome = run.Outcome;
    ending.Report = run.Report;
    ending.Closing.Command = Program.Command;
    ending.Closing.Result = EndName(end);
    ending.Closing.Succeeded = ending.Succeeded;
    ending.Closing.Outcome = run.Outcome;
    // The outcome names where the run stood, or what it did, before its cause: "aborted at
    // projector 1 source 3: PORT: cannot open ...", "failed: 1 block not accepted by ...".
    ending.Closing.Reason = run.Outcome.section(QStringLiteral(": "), 1);
    ending.Closing.Fields = {{QStringLiteral("directory"), Program.Directory}};
    if (ending.Succeeded)
        ending.ExitStatus = DeskExit::Done;
    else if (end == TBlockRun::End::Aborted && !Desk.Line().LinkTrouble().isEmpty())
        // The line failed: the port did not open, or it was lost.
        ending.ExitStatus = DeskPortFailureStatus(Desk.Line().LastSentFrame() > 0);

    // Every block of the range that the run did not come to has its result too: stopped, or not
    // done when the run ended otherwise, with why.
    const bool stopped = end == TBlockRun::End::Interrupted;
    const QString why = stopped ? "not done: " + InterruptReason : run.Outcome;
    for (int projector = FirstProjector; projector <= LastProjector; ++projector)
        for (const int source : {TBlockRun::FirstSource, TBlockRun::SecondSource})
            if (!Settled.contains({projector, source}))
                Settle(projector, source,
                       stopped ? QStringLiteral("stopped") : QStringLiteral("not-done"), why);
    emit Ended(ending);
}
