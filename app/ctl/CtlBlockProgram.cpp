#include "CtlBlockProgram.h"

#include "BlockFile.h"
#include "BlockRun.h"
#include "DeskReport.h"
#include "Line.h"
#include "RunJournal.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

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

} // namespace

TCtlBlockProgram::TCtlBlockProgram(TLine& line, TDeskCommand command, const QString& name, int mode,
                                   int firstProjector, int lastProjector, const QString& directory,
                                   QObject* parent)
    : QObject(parent), Line(line), Command(command), Name(name), Mode(mode),
      FirstProjector(firstProjector), LastProjector(lastProjector), Directory(directory)
{
}

QByteArray TCtlBlockProgram::BlockJson(int projector, int source, const QString& result,
                                       const QString& reason) const
{
    QJsonObject object{
        {QStringLiteral("command"), DeskCommandName(Command)},
        {QStringLiteral("projector"), projector},
        {QStringLiteral("source"), source},
        {QStringLiteral("result"), result},
        {QStringLiteral("file"), BlockFile::FileName(Directory, projector, source)},
    };
    if (!reason.isEmpty())
        object.insert(QStringLiteral("reason"), reason);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void TCtlBlockProgram::Stop(const QString& why)
{
    if (!Current)
        return;
    StopReason = why;
    Current->Interrupt(why);
}

void TCtlBlockProgram::TellBlocksNotDone(const TBlockRun& run, const QString& why)
{
    const bool stopped = run.Ending == TBlockRun::End::Interrupted;
    for (int projector = FirstProjector; projector <= LastProjector; ++projector)
        for (const int source : {TBlockRun::FirstSource, TBlockRun::SecondSource})
            if (!Settled.contains({projector, source}))
                emit BlockResult(BlockJson(
                    projector, source,
                    stopped ? QStringLiteral("stopped") : QStringLiteral("not-done"), why));
}

int TCtlBlockProgram::Run()
{
    TBlockRun run(Line, Mode, FirstProjector, LastProjector, Directory);
    run.Name = Name;
    Current = &run;
    // No one is there to see an aborted compare put its projector back: the program ends at once.
    run.LeaveSourceOnAbort = true;
    connect(&run, &TBlockRun::Logged, this, &TCtlBlockProgram::Logged);
    connect(&run, &TBlockRun::Progress, this, [this](int projector, int source, int step, int) {
        if (projector <= LastProjector)
            emit Doing(QStringLiteral("%1: projector %2 (%3..%4), source %5, step %6 of %7")
                           .arg(Name)
                           .arg(projector)
                           .arg(FirstProjector)
                           .arg(LastProjector)
                           .arg(source)
                           .arg(step)
                           .arg(TBlockRun::StepsPerProjector));
    });
    Settled.clear();
    connect(&run, &TBlockRun::BlockSettled, this,
            [this](int projector, int source, TBlockRun::BlockFate fate) {
                Settled.insert({projector, source});
                emit BlockResult(
                    BlockJson(projector, source, TBlockRun::FateName(fate), FateReason(fate)));
            });
    connect(&run, &TBlockRun::Compared, this, [this](const TBlockComparison& comparison) {
        Settled.insert({comparison.projector, comparison.source});
        const bool equal = comparison.outcome == TBlockComparison::Outcome::Equal;
        emit BlockResult(BlockJson(comparison.projector, comparison.source,
                                   ComparisonName(comparison.outcome),
                                   equal ? QString() : comparison.Text()));
    });

    TRunJournal journal(JournalFile);
    connect(&journal, &TRunJournal::WriteFailed, this, &TCtlBlockProgram::JournalWriteFailed);
    if (!JournalFile.isEmpty())
        journal.Follow(run);

    QEventLoop loop;
    QTimer ticks;
    ticks.setInterval(TickMs);
    connect(&ticks, &QTimer::timeout, &run, &TBlockRun::Tick);
    connect(&run, &TBlockRun::Ended, &loop, &QEventLoop::quit);
    run.Start();
    ticks.start();
    loop.exec();
    ticks.stop();
    Current = nullptr;

    TDeskClosing closing;
    closing.Command = Command;
    closing.Result = EndName(run.Ending);
    closing.Succeeded = run.Succeeded();
    closing.Outcome = run.Outcome;
    // The outcome names where the run stood, or what it did, before its cause: "aborted at
    // projector 1 source 3: PORT: cannot open ...", "failed: 1 block not accepted by ...".
    closing.Reason = run.Outcome.section(QStringLiteral(": "), 1);
    closing.Fields = {{QStringLiteral("directory"), Directory}};
    TellBlocksNotDone(run, run.Ending == TBlockRun::End::Interrupted ? "not done: " + StopReason
                                                                     : run.Outcome);
    emit Closing(Name + QChar(' ') + run.Outcome, DeskClosingJson(closing));
    if (closing.Succeeded)
        return DeskExit::Done;
    // The line failed: the port did not open, or it was lost.
    if (run.Ending == TBlockRun::End::Aborted && !Line.LinkTrouble().isEmpty())
        return DeskPortFailureStatus(Line.LastSentFrame() > 0);
    return DeskExit::NotAllDone;
}
