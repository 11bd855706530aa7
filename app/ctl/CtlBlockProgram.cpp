#include "CtlBlockProgram.h"

#include "BlockFile.h"
#include "BlockRun.h"
#include "CtlReport.h"
#include "Line.h"
#include "RunJournal.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace
{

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

TCtlBlockProgram::TCtlBlockProgram(TLine& line, TCtlCommand command, const QString& name, int mode,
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
        {QStringLiteral("command"), CtlCommandName(Command)},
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
    if (Current)
        Current->Interrupt(why);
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
    connect(&run, &TBlockRun::BlockSettled, this,
            [this](int projector, int source, TBlockRun::BlockFate fate) {
                emit BlockResult(BlockJson(projector, source, TBlockRun::FateName(fate)));
            });
    connect(&run, &TBlockRun::Compared, this, [this](const TBlockComparison& comparison) {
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

    const bool succeeded = run.Succeeded();
    const QJsonObject closing{
        {QStringLiteral("command"), CtlCommandName(Command)},
        {QStringLiteral("result"), EndName(run.Ending)},
        {QStringLiteral("succeeded"), succeeded},
        {QStringLiteral("outcome"), run.Outcome},
        {QStringLiteral("directory"), Directory},
    };
    emit Closing(Name + QChar(' ') + run.Outcome,
                 QJsonDocument(closing).toJson(QJsonDocument::Compact));
    if (succeeded)
        return CtlExit::Done;
    // A line that failed before anything went out: the port did not open, or it was lost at once.
    if (run.Ending == TBlockRun::End::Aborted && Line.FrameOnLine == 0 &&
        !Line.LinkTrouble.isEmpty())
        return CtlExit::LineUnavailable;
    return CtlExit::NotAllDone;
}
