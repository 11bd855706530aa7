// Compare all sources: the read cycle of the block sequencer over the range, but each block
// received is compared with the block file of its projector and source instead of being saved
// (TBlockRun). At the end a message box lists the outcome per projector and source; started from
// the command line (/C3, /C2), the program closes itself instead, and its exit status says whether
// every block was equal.

#include "BlockRun.h"
#include "DeskBlockProgram.h"
#include "FMain.h"
#include "LineView.h"

#include <QPlainTextEdit>
#include <QScopeGuard>

void TFormMain::ButtonCompareAllClick()
{
    const auto forget = qScopeGuard([this] { RunMayGiveWay = false; });
    const TBlockProgram program = ProgramOf(TBlockRun::CompareRun);
    if (RefusedWhileLineBusy() || RefusedBesideUnattendedRun(program.Name) ||
        RefuseEmptyRange(TBlockRun::CompareRun) ||
        RefuseEmptyDirectory(TBlockRun::CompareRun, program.Directory,
                             QStringLiteral("Directory for block files")) ||
        (RunInProgress() && !MayReplaceRun(program.Name)))
        return;
    LineView::SetLines(MemoLogBlocks, {program.Heading});
    LogToDisk(QStringLiteral("blocks"), LineView::Line(MemoLogBlocks, 0));
    StartRun(TBlockRun::CompareRun);
}
