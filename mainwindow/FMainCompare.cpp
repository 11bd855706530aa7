// Compare all sources: the read cycle of the block sequencer over the range, but each block
// received is compared with the block file of its projector and source instead of being saved.
// Nothing is ever written to a projector or to a file. Each projector is switched to sources 3
// and 93 to read their blocks, and then back to the source it was on before. At the end a message
// box lists the outcome per projector and source; started from the command line (/C3, /C2), the
// program closes itself instead, and its exit status says whether every block was equal.

#include "BlockComparison.h"
#include "BlockFile.h"
#include "BrowseEdit.h"
#include "FMain.h"
#include "Line.h"
#include "LineView.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QStringList>
#include <QToolButton>

void TFormMain::ButtonCompareAllClick()
{
    if (RefusedWhileScanning() || RefuseEmptyRange(CompareRun) ||
        RefuseEmptyDirectory(CompareRun, EditBlockDir->Path(),
                             QStringLiteral("Directory for block files")))
        return;
    LineView::SetLines(MemoLogBlocks, {"Comparing all Blocks with " + EditBlockDir->Path()});
    LogToDisk(QStringLiteral("blocks"), LineView::Line(MemoLogBlocks, 0));
    StartRun(CompareRun);
}

bool TFormMain::NoteSourceBeforeCompare()
{
    // The record asked for at step 0; a projector that does not send it runs into the idle limit,
    // as at step 6.
    if (Line->AwaitedAnswers != 0 || SourceRecords == SeqRecordsBefore)
        return false;
    SeqSourceBefore = ReportedSource;
    SeqLog(QStringLiteral("Projector %1 is on Source %2").arg(SeqProjector).arg(SeqSourceBefore));
    return true;
}

void TFormMain::SetSourceBeforeCompare()
{
    SeqLog(QStringLiteral("Set Source %1, the source before the compare").arg(SeqSourceBefore));
    SetReportedSource(0);
    // A source is chosen by its digits, as on the remote control.
    for (const QChar digit : QString::number(SeqSourceBefore))
        ButtonRCUClick(SpeedButtonDigit[digit.digitValue()]);
}

void TFormMain::RestoreSourceOfEndedCompare()
{
    // Step 1 has switched the projector to source 3, step 8 has switched it back; in between it
    // is on 3 or 93, also at step 1 of source 93.
    const bool switched =
        (SeqStep >= 2 && SeqStep <= 8) || (SeqStep == 1 && SeqSource == SecondSource);
    if (SeqMode == CompareRun && switched)
        SetSourceBeforeCompare();
}

void TFormMain::CompareReceivedBlock()
{
    const QString fileName = BlockFile::FileName(EditBlockDir->Path(), SeqProjector, SeqSource);
    TBlockComparison comparison;
    comparison.projector = SeqProjector;
    comparison.source = SeqSource;
    QStringList lines;
    if (!BlockReceived) {
        comparison.outcome = TBlockComparison::Outcome::NoBlock;
    } else if (!QFileInfo(fileName).isFile()) {
        comparison.outcome = TBlockComparison::Outcome::NoFile;
    } else if (!BlockFile::Load(fileName, lines, comparison.reason)) {
        comparison.outcome = TBlockComparison::Outcome::Unreadable;
    } else {
        comparison = TBlockComparison::Of(SeqProjector, SeqSource,
                                          BlockFile::BlockFromLines(LineView::Lines(MemoBlock)),
                                          BlockFile::BlockFromLines(lines));
    }
    CompareResults.append(comparison);
    SeqLog(QStringLiteral("Compared Projector %1 Source %2 with \"%3\": %4")
               .arg(SeqProjector)
               .arg(SeqSource)
               .arg(fileName, comparison.Text()));
}

void TFormMain::FinishCompare()
{
    const bool equal = AllEqual(CompareResults);
    const QString counts = CompareCounts(CompareResults);
    SeqLog("Compared: " + counts);
    const QString range =
        QStringLiteral("projectors %1..%2").arg(FirstProjector).arg(LastProjector);
    if (equal) {
        CommandLineSetupPending = false;
        NoteRunOutcome(QStringLiteral("finished: all %1 blocks of %2 equal to the block files")
                           .arg(CompareResults.size())
                           .arg(range));
    } else {
        NoteRunOutcome(
            QStringLiteral("finished: not every block of %1 equal to its block file (%2)")
                .arg(range, counts));
    }
    if (Unattended) {
        close();
        return;
    }
    QStringList text{equal ? QStringLiteral("All blocks are equal to the block files.")
                           : "Not all blocks are equal to the block files: " + counts + ".",
                     QString()};
    for (const TBlockComparison& comparison : CompareResults)
        text.append(QStringLiteral("Projector %1, source %2: %3")
                        .arg(comparison.projector)
                        .arg(comparison.source)
                        .arg(comparison.Text()));
    Options.message(equal ? TMessageKind::Information : TMessageKind::Error,
                    text.join(QChar('\n')));
}
