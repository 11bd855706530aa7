#include "BlockRun.h"

#include "BlockFile.h"
#include "Line.h"

namespace
{

QString Quoted(const QString& text)
{
    return QChar('"') + text + QChar('"');
}

// The first letter in upper case: an outcome as the closing line of the log.
QString Capitalized(const QString& text)
{
    return text.left(1).toUpper() + text.mid(1);
}

QString BlockCount(int count)
{
    return count == 1 ? QStringLiteral("1 block was") : QStringLiteral("%1 blocks were").arg(count);
}

// The report of a run that failed, "Error while reading blocks from projectors, please try
// again!", with what went wrong after a colon when it is given.
QString FailureReport(int mode, const QString& detail = QString())
{
    QString text;
    switch (mode) {
    case TBlockRun::ReadRun:
        text = QStringLiteral("Error while reading blocks from projectors");
        break;
    case TBlockRun::WriteRun:
        text = QStringLiteral("Error while writing blocks to projectors");
        break;
    default:
        text = QStringLiteral("Error while comparing the blocks of the projectors with the block "
                              "files");
    }
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    return text + QStringLiteral(", please try again!");
}

} // namespace

TBlockRun::TBlockRun(TLine& line, int mode, int firstProjector, int lastProjector,
                     const QString& directory, const QString& origin, QObject* parent)
    : QObject(parent), SeqMode(mode), Name(ModeName(mode)), Directory(directory), Origin(origin),
      FirstProjector(firstProjector), LastProjector(lastProjector),
      BlockAnswerWaitMs(line.AnswerWaitMs()), Line(line)
{
}

QString TBlockRun::FateName(BlockFate fate)
{
    switch (fate) {
    case BlockFate::Read:
        return QStringLiteral("read");
    case BlockFate::NotReceived:
        return QStringLiteral("no-block");
    case BlockFate::Written:
        return QStringLiteral("written");
    case BlockFate::Refused:
        return QStringLiteral("refused");
    case BlockFate::NotAccepted:
        return QStringLiteral("not-accepted");
    }
    return QString();
}

QString TBlockRun::ModeName(int mode)
{
    switch (mode) {
    case ReadRun:
        return QStringLiteral("read all sources");
    case WriteRun:
        return QStringLiteral("write all sources");
    default:
        return QStringLiteral("compare all sources");
    }
}

void TBlockRun::Start()
{
    Started = true;
    SeqProjector = FirstProjector;
    SeqSource = FirstSource;
    SeqStep = 0;
    SeqIdle = 0;
    connect(&Line, &TLine::FrameAnswered, this, &TBlockRun::FrameAnswered);
    // Only answers to the run's own frames: on a line that serves other programs too, a record
    // or block may answer theirs.
    connect(&Line, &TLine::SourceRecord, this,
            [this](int, quint8 dat1, quint8 dat2, quint8 dat3, quint8 dat4) {
                if (Line.LastSentOrigin() != Origin)
                    return;
                SourceParameters = {dat1, dat2, dat3, dat4};
                ReportedSource = dat3;
                ++SourceRecords;
            });
    connect(&Line, &TLine::BlockAnswer, this, [this](const QByteArray& block) {
        if (Line.LastSentOrigin() != Origin)
            return;
        ReceivedBlock = block;
        BlockReceived = true;
    });
    // A run that runs into a time-out then tells why.
    connect(&Line, &TLine::OpenFailureLogged, this, &TBlockRun::SeqLog);
    // A frame that does not go out cannot be answered: the next tick aborts, with the line's
    // trouble as the cause.
    connect(&Line, &TLine::FrameNotSent, this, [this] { Line.FlagRunFailure(); });
    connect(&Line, &TLine::StrayBytes, this, [this](int n) {
        if (n > 0 && SeqBlockAcknowledged.isValid())
            SeqStrayAfterBlockRequest = true;
    });
    emit ProjectorInHand(SeqProjector);
    Line.BeginRun();
}

void TBlockRun::SeqLog(const QString& text)
{
    emit Logged(text);
}

QString TBlockRun::BlockFileName() const
{
    return BlockFile::FileName(Directory, SeqProjector, SeqSource);
}

QString TBlockRun::Range() const
{
    return QStringLiteral("projectors %1..%2").arg(FirstProjector).arg(LastProjector);
}

bool TBlockRun::Succeeded() const
{
    return Ending == End::Finished && SeqFailedBlocks == 0 &&
           (SeqMode != CompareRun || AllEqual(CompareResults));
}

void TBlockRun::Tick()
{
    if (!Running())
        return;
    ++SeqIdle;
    emit TickBegins(SeqProjector, SeqSource, SeqStep);
    SettleLateBlockWrites();
    if (SeqIdle > IdleLimit) {
        Line.FlagRunFailure();
        SeqLog("TIMEOUT!");
    }
    // What a refusal has ruled out is not waited for until the idle limit.
    if (!Line.ErrorFlag() && WaitRuledOut())
        Line.FlagRunFailure();
    if (Line.ErrorFlag()) {
        Abort();
    } else if (!SeqAwaitingVerdict || SeqProjector <= LastProjector) {
        SeqAwaitingVerdict = false;
        TakeSeqStep();
    }
    // A run that was aborted or halted in this tick has not finished, whatever the range says. Its
    // verdict waits until no block write is open; the link's time-out bounds that wait.
    if (Running() && SeqProjector > LastProjector) {
        SeqAwaitingVerdict = true;
        for (SeqBlockWrite& write : SeqBlockWrites)
            write.late = true;
        SettleLateBlockWrites();
        if (SeqBlockWrites.isEmpty())
            FinishRun();
    }
    emit Progress(SeqProjector, SeqSource, SeqStep, SeqIdle);
}

QString TBlockRun::Where() const
{
    // Step 13 has taken the next projector in hand before its step 0 addresses it.
    if (SeqProjector > FirstProjector && (SeqStep == 0 || SeqProjector > LastProjector))
        return QStringLiteral("after projector %1").arg(SeqProjector - 1);
    if (SeqStep == 0)
        return QStringLiteral("before projector %1").arg(SeqProjector);
    // Steps 8 to 12 select source 3 again once source 93 is done with.
    if (SeqStep >= 8)
        return QStringLiteral("at projector %1 after source %2")
            .arg(SeqProjector)
            .arg(SecondSource);
    return QStringLiteral("at projector %1 source %2").arg(SeqProjector).arg(SeqSource);
}

void TBlockRun::Stop()
{
    if (!Running())
        return;
    EndRun(End::Stopped, "stopped " + Where() + " by the operator", QString(), true);
}

void TBlockRun::Interrupt(const QString& why)
{
    if (!Running())
        return;
    const QString where = Where() + ": " + why;
    SeqLog("Interrupted " + where);
    EndRun(End::Interrupted, "stopped " + where, QString());
}

void TBlockRun::Abort()
{
    SeqLog("ERRORFLAG set, program aborted!");
    const QString lineTrouble = !Line.LinkTrouble().isEmpty() ? Line.LinkTrouble()
                                : SeqIdle > IdleLimit
                                    ? QStringLiteral("no answer within %1 ticks").arg(IdleLimit)
                                    : QString();
    // A refusal comes first: what the line did after it followed from it.
    QString cause = SeqFileTrouble;
    if (cause.isEmpty() && !SeqProjectorRefusal.isEmpty())
        cause = SeqProjectorRefusal +
                (lineTrouble.isEmpty() ? QString() : QStringLiteral("; then ") + lineTrouble);
    if (cause.isEmpty())
        cause = !lineTrouble.isEmpty() ? lineTrouble : QStringLiteral("the error flag was set");
    EndRun(End::Aborted, "aborted " + Where() + ": " + cause,
           FailureReport(SeqMode, SeqProjectorRefusal), !LeaveSourceOnAbort);
}

void TBlockRun::EndRun(End end, const QString& outcome, const QString& report, bool putBack)
{
    Ending = end;
    Outcome = outcome;
    Report = report;
    disconnect(&Line, nullptr, this, nullptr);
    // Before the report, which a message box may hold up.
    if (putBack)
        RestoreSourceOfEndedCompare();
    // The log's last word says where the run stood; a finished run has said "Finished", and an
    // interrupted one "Interrupted" with where and why.
    if (end != End::Finished && end != End::Interrupted)
        SeqLog(Capitalized(outcome));
    emit Ended(end);
}

void TBlockRun::TakeSeqStep()
{
    switch (SeqStep) {
    case 0:
        SeqLog(QStringLiteral("Processing Projector %1").arg(SeqProjector));
        SeqRequests.clear();
        SeqRefusal.clear();
        SeqProjectorRefusal.clear();
        if (SeqMode == CompareRun) {
            SeqRecordsBefore = SourceRecords;
            AskSourceRecord();
        }
        SeqStep = 1;
        break;
    case 1:
    case 8:
        if (SeqMode == CompareRun && SeqStep == 1 && SeqSource == FirstSource &&
            !NoteSourceBeforeCompare())
            return;
        if (SeqMode == CompareRun && SeqStep == 8) {
            SetSourceBeforeCompare();
            ++SeqStep;
            break;
        }
        SeqLog(QStringLiteral("Set Source %1").arg(SeqSource));
        SelectSource(SeqSource);
        ++SeqStep;
        break;
    case 5:
    case 12:
        if (Line.AwaitedAnswers() != 0)
            return;
        AskSourceRecord();
        ++SeqStep;
        break;
    case 6:
        if (ReportedSource != SeqSource)
            return;
        if (SeqMode != WriteRun)
            RequestBlock();
        else if (!SendBlockFile())
            return;
        SeqStep = 7;
        break;
    case 7:
        // A block answer on its way is waited for, as long as the line waits for it.
        if (SeqMode != WriteRun && !BlockReceived && BlockAnswerOutstanding())
            return;
        if (SeqMode == WriteRun)
            CheckBlockAccepted();
        else if (SeqMode == CompareRun)
            CompareReceivedBlock();
        else if (!KeepReceivedBlock())
            return;
        if (SeqSource == FirstSource) {
            SeqSource = SecondSource;
            SeqStep = 1;
        } else {
            SeqSource = FirstSource;
            SeqStep = 8;
        }
        break;
    case 13:
        SeqStep = 0;
        SeqIdle = 0;
        ++SeqProjector;
        emit ProjectorInHand(SeqProjector);
        break;
    default: // 2, 3, 4, 9, 10, 11: the projector switches its source meanwhile
        ++SeqStep;
        break;
    }
}

void TBlockRun::SelectSource(int source)
{
    ReportedSource = 0;
    emit ReportedSourceCleared();
    SeqRefusal.clear();
    Request(QStringLiteral("Set Source %1").arg(source), DeskCommandTable::SourceCommand(source));
}

void TBlockRun::RequestBlock()
{
    SeqLog("Source readed");
    BlockReceived = false;
    SeqBlockRequest =
        Request(QStringLiteral("Read Block"), QStringLiteral("read block"), {SourceParameters, {}});
    SeqBlockAcknowledged.invalidate();
    SeqStrayAfterBlockRequest = false;
}

bool TBlockRun::BlockAnswerOutstanding() const
{
    if (SeqBlockRequest == 0)
        return false;
    if (Line.FrameOutstanding(SeqBlockRequest))
        return true;
    // Refused, timed out or dropped unsent: no answer follows. Bytes that were no answer after
    // the acknowledgement were the answer, rejected, or noise in its place.
    if (!SeqBlockAcknowledged.isValid() || SeqStrayAfterBlockRequest)
        return false;
    // The line's time-out runs for an answer begun.
    return !Line.HeldBytes().isEmpty() || SeqBlockAcknowledged.elapsed() < BlockAnswerWaitMs;
}

int TBlockRun::Request(const QString& what, const QString& command, const TDeskCommandData& data)
{
    const int framesBefore = Line.LastQueuedFrame();
    DeskCommandTable::Queue(Line, command, SeqProjector, data, Origin);
    if (Line.LastQueuedFrame() == framesBefore)
        return 0;
    SeqRequests.append({framesBefore + 1, Line.LastQueuedFrame(), what});
    return Line.LastQueuedFrame();
}

void TBlockRun::AskSourceRecord()
{
    SeqLog("Read Source");
    Request(QStringLiteral("Read Source"), QStringLiteral("read source"));
}

void TBlockRun::NoteRefusal(const QString& refusal, bool waitedFor)
{
    if (SeqProjectorRefusal.isEmpty())
        SeqProjectorRefusal = refusal;
    if (waitedFor && SeqRefusal.isEmpty())
        SeqRefusal = refusal;
}

bool TBlockRun::WaitRuledOut() const
{
    if (SeqRefusal.isEmpty())
        return false;
    if (SeqStep == 6)
        return ReportedSource != SeqSource;
    // Step 1 of a compare waits for the source record asked for at step 0.
    return SeqMode == CompareRun && SeqStep == 1 && SeqSource == FirstSource &&
           SourceRecords == SeqRecordsBefore;
}

bool TBlockRun::SendBlockFile()
{
    const QString fileName = BlockFileName();
    const BlockFile::TBlockRead read = BlockFile::ReadBlock(fileName);
    switch (read.outcome) {
    case BlockFile::TBlockRead::Outcome::Missing:
        HaltOnFile("can not find file " + Quoted(fileName));
        return false;
    case BlockFile::TBlockRead::Outcome::Refused:
        // Nothing of it goes out: the projector would get bytes that the file does not hold.
        HaltOnFile("can not use file " + Quoted(fileName) + ": " + read.reason);
        return false;
    case BlockFile::TBlockRead::Outcome::Unreadable:
        SeqFileTrouble = "can not read file " + Quoted(fileName) + ": " + read.reason;
        SeqLog("ERROR, " + SeqFileTrouble);
        return false;
    case BlockFile::TBlockRead::Outcome::Block:
        break;
    }
    SeqFileTrouble.clear();
    emit BlockLoaded(read.lines);
    const int framesBefore = Line.LastQueuedFrame();
    DeskCommandTable::Queue(Line, QStringLiteral("write block"), SeqProjector,
                            {SourceParameters, read.block}, Origin);
    SeqBlockWrite write{SeqProjector, SeqSource, framesBefore + 1};
    // Both pieces must have been queued; a block that was never queued cannot be accepted.
    write.refused = Line.LastQueuedFrame() != framesBefore + 2;
    SeqBlockWrites.append(write);
    SeqLog("Block readed from " + Quoted(fileName) + ", writting to Projector");
    return true;
}

void TBlockRun::HaltOnFile(const QString& trouble)
{
    SeqLog("ERROR, " + trouble);
    Line.FlagRunFailure();
    EndRun(End::Halted, "halted " + Where() + ": " + trouble, FailureReport(SeqMode, trouble));
}

bool TBlockRun::KeepReceivedBlock()
{
    if (!BlockReceived) {
        SeqLog(QStringLiteral("ERROR, no block received from Projector %1 Source %2")
                   .arg(SeqProjector)
                   .arg(SeqSource));
        ++SeqFailedBlocks;
        emit BlockSettled(SeqProjector, SeqSource, BlockFate::NotReceived);
        return true;
    }
    const QString fileName = BlockFileName();
    QString reason;
    if (!BlockFile::Save(fileName, BlockFile::LinesFromBlock(ReceivedBlock), reason)) {
        SeqFileTrouble = "can not write file " + Quoted(fileName) + ": " + reason;
        SeqLog("ERROR, " + SeqFileTrouble);
        return false;
    }
    SeqFileTrouble.clear();
    SeqLog("Block written to " + Quoted(fileName));
    emit BlockSettled(SeqProjector, SeqSource, BlockFate::Read);
    return true;
}

void TBlockRun::CheckBlockAccepted()
{
    // The block write of this step 6, the last one made.
    if (SeqBlockWrites.isEmpty())
        return;
    SeqBlockWrite& write = SeqBlockWrites.last();
    switch (JudgeBlockWrite(write)) {
    case SeqVerdict::Accepted:
        SeqLog("Block transfered");
        emit BlockSettled(write.projector, write.source, BlockFate::Written);
        SeqBlockWrites.removeLast();
        break;
    case SeqVerdict::NotAccepted:
        LogBlockNotAccepted(write);
        SeqBlockWrites.removeLast();
        break;
    case SeqVerdict::Open:
        // A slow projector acknowledges after this step: the verdict comes with its answer.
        write.late = true;
        break;
    }
}

TBlockRun::SeqVerdict TBlockRun::JudgeBlockWrite(const SeqBlockWrite& write) const
{
    if (write.refused)
        return SeqVerdict::NotAccepted;
    bool open = false;
    for (int piece = 0; piece < 2; ++piece) {
        if (write.acknowledged[piece])
            continue;
        if (!Line.FrameOutstanding(write.firstFrame + piece))
            return SeqVerdict::NotAccepted; // its answer can no longer come
        open = true;
    }
    return open ? SeqVerdict::Open : SeqVerdict::Accepted;
}

void TBlockRun::FrameAnswered(int frame, bool acknowledged)
{
    for (SeqBlockWrite& write : SeqBlockWrites) {
        const int piece = frame - write.firstFrame;
        if (piece < 0 || piece > 1)
            continue;
        if (acknowledged) {
            write.acknowledged[piece] = true;
            continue;
        }
        write.refused = true;
        write.refusedWithNak = true;
        if (write.projector == SeqProjector)
            NoteRefusal(QStringLiteral("projector %1 refused the block of source %2 (NAK)")
                            .arg(write.projector)
                            .arg(write.source),
                        false);
    }
    if (acknowledged && frame == SeqBlockRequest)
        SeqBlockAcknowledged.start();
    for (const SeqRequest& request : SeqRequests) {
        if (acknowledged || frame < request.firstFrame || frame > request.lastFrame)
            continue;
        const QString refusal =
            QStringLiteral("projector %1 refused %2 (NAK)").arg(SeqProjector).arg(request.what);
        SeqLog("ERROR, " + Capitalized(refusal));
        NoteRefusal(refusal, true);
    }
    SettleLateBlockWrites();
}

void TBlockRun::SettleLateBlockWrites()
{
    for (qsizetype k = 0; k < SeqBlockWrites.size();) {
        const SeqBlockWrite write = SeqBlockWrites[k];
        const SeqVerdict verdict = write.late ? JudgeBlockWrite(write) : SeqVerdict::Open;
        if (verdict == SeqVerdict::Open) {
            ++k;
            continue;
        }
        if (verdict == SeqVerdict::Accepted) {
            SeqLog(
                QStringLiteral("Block transfered to Projector %1 Source %2 (late acknowledgement)")
                    .arg(write.projector)
                    .arg(write.source));
            emit BlockSettled(write.projector, write.source, BlockFate::Written);
        } else {
            LogBlockNotAccepted(write);
        }
        SeqBlockWrites.removeAt(k);
    }
}

void TBlockRun::LogBlockNotAccepted(const SeqBlockWrite& write)
{
    const bool nak = write.refusedWithNak;
    SeqLog(QStringLiteral("ERROR, block %1 by Projector %2 Source %3%4")
               .arg(nak ? QStringLiteral("refused") : QStringLiteral("not accepted"))
               .arg(write.projector)
               .arg(write.source)
               .arg(nak ? QStringLiteral(" (NAK)") : QString()));
    ++SeqFailedBlocks;
    if (nak)
        ++SeqRefusedBlocks;
    emit BlockSettled(write.projector, write.source,
                      nak ? BlockFate::Refused : BlockFate::NotAccepted);
}

bool TBlockRun::NoteSourceBeforeCompare()
{
    // The record asked for at step 0; a projector that does not send it runs into the idle limit,
    // as at step 6.
    if (Line.AwaitedAnswers() != 0 || SourceRecords == SeqRecordsBefore)
        return false;
    SeqSourceBefore = ReportedSource;
    SeqLog(QStringLiteral("Projector %1 is on Source %2").arg(SeqProjector).arg(SeqSourceBefore));
    return true;
}

void TBlockRun::SetSourceBeforeCompare()
{
    SeqLog(QStringLiteral("Set Source %1, the source before the compare").arg(SeqSourceBefore));
    SelectSource(SeqSourceBefore);
}

void TBlockRun::RestoreSourceOfEndedCompare()
{
    // Step 1 has switched the projector to source 3, step 8 has switched it back; in between it
    // is on 3 or 93, also at step 1 of source 93.
    const bool switched =
        (SeqStep >= 2 && SeqStep <= 8) || (SeqStep == 1 && SeqSource == SecondSource);
    if (SeqMode == CompareRun && switched)
        SetSourceBeforeCompare();
}

void TBlockRun::CompareReceivedBlock()
{
    const QString fileName = BlockFileName();
    TBlockComparison comparison;
    comparison.projector = SeqProjector;
    comparison.source = SeqSource;
    if (!BlockReceived) {
        comparison.outcome = TBlockComparison::Outcome::NoBlock;
    } else if (const BlockFile::TBlockRead read = BlockFile::ReadBlock(fileName);
               read.outcome == BlockFile::TBlockRead::Outcome::Block) {
        comparison = TBlockComparison::Of(SeqProjector, SeqSource, ReceivedBlock, read.block);
    } else if (read.outcome == BlockFile::TBlockRead::Outcome::Missing) {
        comparison.outcome = TBlockComparison::Outcome::NoFile;
    } else {
        // A file that is no block file says nothing of what the projector should hold.
        comparison.outcome = TBlockComparison::Outcome::Unreadable;
        comparison.reason = read.reason;
    }
    CompareResults.append(comparison);
    SeqLog(QStringLiteral("Compared Projector %1 Source %2 with \"%3\": %4")
               .arg(SeqProjector)
               .arg(SeqSource)
               .arg(fileName, comparison.Text()));
    emit Compared(comparison);
}

void TBlockRun::FinishRun()
{
    SeqLog("Finished");
    if (SeqMode == CompareRun) {
        FinishCompare();
        return;
    }
    const bool read = SeqMode == ReadRun;
    if (SeqFailedBlocks > 0) {
        // Blocks refused with NAK are named so; among others not accepted, they are counted.
        const bool allRefused = SeqRefusedBlocks == SeqFailedBlocks;
        const QString failed =
            BlockCount(SeqFailedBlocks) + (read         ? QStringLiteral(" not received")
                                           : allRefused ? QStringLiteral(" refused")
                                                        : QStringLiteral(" not accepted"));
        const QString refused = SeqRefusedBlocks > 0 && !allRefused
                                    ? QStringLiteral(", %1 of them refused").arg(SeqRefusedBlocks)
                                    : QString();
        EndRun(End::Finished, "failed: " + failed + (read ? " from " : " by ") + Range() + refused,
               FailureReport(SeqMode, failed + refused));
        return;
    }
    const QString count = QString::number(2 * (LastProjector - FirstProjector + 1));
    if (read)
        EndRun(End::Finished, "finished: " + count + " blocks read from " + Range(),
               QStringLiteral("All projectors successfully readed!"));
    else
        EndRun(End::Finished, "finished: " + count + " blocks written to " + Range(),
               QStringLiteral("All projectors successfully updated!"));
}

void TBlockRun::FinishCompare()
{
    const bool equal = AllEqual(CompareResults);
    const QString counts = CompareCounts(CompareResults);
    SeqLog("Compared: " + counts);
    QStringList report{equal ? QStringLiteral("All blocks are equal to the block files.")
                             : "Not all blocks are equal to the block files: " + counts + ".",
                       QString()};
    for (const TBlockComparison& comparison : CompareResults)
        report.append(QStringLiteral("Projector %1, source %2: %3")
                          .arg(comparison.projector)
                          .arg(comparison.source)
                          .arg(comparison.Text()));
    EndRun(End::Finished,
           equal ? QStringLiteral("finished: all %1 blocks of %2 equal to the block files")
                       .arg(CompareResults.size())
                       .arg(Range())
                 : QStringLiteral("finished: not every block of %1 equal to its block file (%2)")
                       .arg(Range(), counts),
           report.join(QChar('\n')));
}
