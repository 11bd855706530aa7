/*
 * Keeps a JSON file that tells how far a block program has come, so that one cut short can be told
 * of afterwards. Follow builds the entry from the run and has the whole file written anew whenever
 * the run's place changes, a block is loaded or a block gets its fate; the run's end removes the
 * file. A file still there thus stems from a run that did not end: TakeLeftOver reads it, puts it
 * into words and deletes it. Entry is the journal as written, and Blocks the growing list that is
 * copied into it.
 */
#include "RunJournal.h"

#include "BlockRun.h"
#include "InstanceLock.h"
#include "RegularFileRead.h"
#include "UBarco.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QList>
#include <QMap>
#include <QSaveFile>
#include <QStringList>
#include <utility>

namespace
{

const QString CutShort = QStringLiteral("The last block program was cut short");
// No text of a journal goes into the logs longer than this.
constexpr qsizetype MostCharactersOfAText = 300;

// The fates of blocks as the journal keeps them (TBlockRun::FateName, and "compared"), with their
// words, in the order they are told.
struct TFateWords {
    QString fate;
    QString words;
};
using Fate = TBlockRun::BlockFate;
// The fate of a block that a compare has compared, which the run's fates do not name.
const QString ComparedFate = QStringLiteral("compared");
// A fate found in a journal but not listed here is left out of the words.
const QList<TFateWords> Fates{
    {TBlockRun::FateName(Fate::Read), QStringLiteral("Read")},
    {TBlockRun::FateName(Fate::Written), QStringLiteral("Written")},
    {ComparedFate, QStringLiteral("Compared")},
    {TBlockRun::FateName(Fate::Refused), QStringLiteral("Refused")},
    {TBlockRun::FateName(Fate::NotAccepted), QStringLiteral("Not accepted")},
    {TBlockRun::FateName(Fate::NotReceived), QStringLiteral("Not received")},
};

// A key that is absent or holds no string gives an empty text, so a damaged journal still gets its
// description.
QString Text(const QJsonObject& entry, const QString& key)
{
    return entry.value(key).toString().left(MostCharactersOfAText);
}

// The numbers come out of a file and may be absent or wrong; a block that fails this test is
// passed over in the description.
bool IsBlock(int projector, int source)
{
    return UBarco::IsAddress(projector) &&
           (source == TBlockRun::FirstSource || source == TBlockRun::SecondSource);
}

// "projector 1 sources 3 and 93, projector 2 source 3"
QString BlockList(const QList<QPair<int, int>>& blocks)
{
    // The map sorts by projector, while the sources of each keep the order of blocks: (2, 3), (1,
    // 3), (1, 93) become "projector 1 sources 3 and 93, projector 2 source 3".
    QMap<int, QStringList> sources;
    for (const auto& [projector, source] : blocks)
        sources[projector].append(QString::number(source));
    QStringList parts;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it)
        parts.append(
            QStringLiteral("projector %1 %2 %3")
                .arg(it.key())
                .arg(it->size() == 1 ? QStringLiteral("source") : QStringLiteral("sources"))
                .arg(it->join(QStringLiteral(" and "))));
    return parts.join(QStringLiteral(", "));
}

// The journal's words: what ran, where it stood, and what became of its blocks.
QString Description(const QJsonObject& entry)
{
    // An absent mode counts as 0, and a mode that is neither reading nor writing is told as
    // comparing.
    const int mode = entry.value(QStringLiteral("mode")).toInt();
    const QString how = mode == TBlockRun::ReadRun    ? QStringLiteral("reading into")
                        : mode == TBlockRun::WriteRun ? QStringLiteral("writing from")
                                                      : QStringLiteral("comparing with");
    QString text =
        QStringLiteral("%1: %2 (%3 \"%4\", projectors %5..%6), started %7 by %8 "
                       "(process %9); it stood %10.")
            .arg(CutShort, Text(entry, QStringLiteral("run")), how,
                 Text(entry, QStringLiteral("directory")))
            .arg(entry.value(QStringLiteral("first")).toInt())
            .arg(entry.value(QStringLiteral("last")).toInt())
            .arg(Text(entry, QStringLiteral("started")), Text(entry, QStringLiteral("program")))
            .arg(entry.value(QStringLiteral("process")).toInteger())
            .arg(Text(entry, QStringLiteral("at")));
    // The blocks by their fate.
    QMap<QString, QList<QPair<int, int>>> byFate;
    // Grouped by fate, the blocks keep the order in which they were noted, since NoteBlock appends
    // to the array.
    for (const QJsonValue& value : entry.value(QStringLiteral("blocks")).toArray()) {
        const QJsonObject block = value.toObject();
        const int projector = block.value(QStringLiteral("projector")).toInt();
        const int source = block.value(QStringLiteral("source")).toInt();
        if (IsBlock(projector, source))
            byFate[block.value(QStringLiteral("fate")).toString()].append({projector, source});
    }
    // value() adds nothing to the map. With byFate[...] an empty entry for "written" would arise,
    // and the loop below would tell it as a list without blocks.
    if (mode == TBlockRun::WriteRun && byFate.value(QStringLiteral("written")).isEmpty())
        text += QStringLiteral(" No block was written.");
    for (const TFateWords& fate : Fates)
        if (byFate.contains(fate.fate))
            text += QStringLiteral(" %1: %2.").arg(fate.words, BlockList(byFate[fate.fate]));
    // Present only if a block was loaded and its fate not yet noted when the program stopped;
    // otherwise the object is empty and both numbers are 0.
    const QJsonObject sending = entry.value(QStringLiteral("sending")).toObject();
    const int projector = sending.value(QStringLiteral("projector")).toInt();
    const int source = sending.value(QStringLiteral("source")).toInt();
    if (IsBlock(projector, source))
        text += QStringLiteral(" The block of projector %1 source %2 was being written: the "
                               "projector may not have it.")
                    .arg(projector)
                    .arg(source);
    return text;
}

} // namespace

// Each pair of settings and line has a journal of its own. The newline keeps the two parts
// distinct: "a" with "bc" gives another key text than "ab" with "c".
QString TRunJournal::FileName(const QString& directory, const QString& settingsLocation,
                              const QString& line)
{
    return QDir(directory).filePath(TInstanceLock::StoreKey(settingsLocation + QLatin1Char('\n') +
                                                            line) +
                                    QStringLiteral("-run.json"));
}

QString TRunJournal::TakeLeftOver(const QString& fileName)
{
    // Only what a journal can be is read: a FIFO or a device in its place would hold the program
    // up, or never end.
    if (fileName.isEmpty())
        return QString();
    // The size bound keeps a huge file in the journal's place from being read into memory whole.
    const TRegularFileRead file = ReadRegularFile(fileName, MostBytesRead);
    const QString shown = QDir::toNativeSeparators(fileName);
    QString told;
    switch (file.outcome) {
    case TRegularFileRead::Outcome::Missing:
    case TRegularFileRead::Outcome::NotRegular:
        // Returning here also skips the removal below: something that is no regular file is left
        // where it is.
        return QString();
    case TRegularFileRead::Outcome::Unreadable:
        told = CutShort +
               QStringLiteral(": its journal %1 cannot be read (%2).").arg(shown, file.reason);
        break;
    case TRegularFileRead::Outcome::TooLarge:
        told =
            CutShort + QStringLiteral(": its journal %1 is larger than a journal is.").arg(shown);
        break;
    case TRegularFileRead::Outcome::Read: {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.bytes, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            told = CutShort + QStringLiteral(": its journal %1 cannot be read (%2).")
                                  .arg(shown, error.errorString());
        else
            told = Description(document.object());
        break;
    }
    }
    // Removed even when it could not be read or understood, so that the same run is not told of
    // again at the next call.
    QFile::remove(fileName);
    return told;
}

TRunJournal::TRunJournal(const QString& fileName, QObject* parent) : QObject(parent), File(fileName)
{
}

// Call this before the run starts, as the signals of its first steps cause the first writes. The
// slots hold run by reference, which is sound because the connections vanish with the run.
// Everything kept from an earlier run is reset, so one journal can follow several runs in turn.
void TRunJournal::Follow(TBlockRun& run)
{
    const TLockHolder program = TInstanceLock::ThisProgram();
    // A failure to write is told once for each run followed.
    Failed = false;
    Blocks = QJsonArray();
    Entry = QJsonObject{
        {QStringLiteral("run"), run.Name},
        {QStringLiteral("mode"), run.SeqMode},
        {QStringLiteral("first"), run.FirstProjector},
        {QStringLiteral("last"), run.LastProjector},
        {QStringLiteral("directory"), QDir::toNativeSeparators(run.Directory)},
        {QStringLiteral("started"),
         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
        {QStringLiteral("program"), program.Program},
        {QStringLiteral("process"), program.ProcessId},
    };
    // Written first when the run takes its first projector in hand, at its start; then whenever
    // where it stands changes.
    const auto noteWhere = [this, &run] {
        // Progress may come without the place having changed; comparing the words spares the disk
        // a write then. The first call finds no "at" in Entry and so writes as soon as Where gives
        // any words.
        const QString at = run.Where();
        if (Entry.value(QStringLiteral("at")).toString() == at)
            return;
        Entry.insert(QStringLiteral("at"), at);
        Write();
    };
    connect(&run, &TBlockRun::ProjectorInHand, this, noteWhere);
    connect(&run, &TBlockRun::Progress, this, noteWhere);
    connect(&run, &TBlockRun::BlockLoaded, this, [this, &run] {
        // Written at once: if the program dies before the block's fate is known, the file still
        // names it under "sending", and Description warns that the projector may not have it.
        Entry.insert(QStringLiteral("sending"),
                     QJsonObject{{QStringLiteral("projector"), run.SeqProjector},
                                 {QStringLiteral("source"), run.SeqSource}});
        Write();
    });
    connect(&run, &TBlockRun::BlockSettled, this,
            [this](int projector, int source, TBlockRun::BlockFate fate) {
                NoteBlock(projector, source, TBlockRun::FateName(fate));
            });
    connect(&run, &TBlockRun::Compared, this, [this](const TBlockComparison& comparison) {
        NoteBlock(comparison.projector, comparison.source, ComparedFate);
    });
    connect(&run, &TBlockRun::Ended, this, [this, &run] {
        // Disconnected first, so that no later signal of this run can write the file again after
        // its removal, and so that following the same run again does not connect it twice.
        disconnect(&run, nullptr, this, nullptr);
        QFile::remove(File);
    });
}

void TRunJournal::NoteBlock(int projector, int source, const QString& fate)
{
    Blocks.append(QJsonObject{{QStringLiteral("projector"), projector},
                              {QStringLiteral("source"), source},
                              {QStringLiteral("fate"), fate}});
    // Entry holds a copy of the array, not a reference, so the longer list has to be put in again
    // each time.
    Entry.insert(QStringLiteral("blocks"), Blocks);
    const QJsonObject sending = Entry.value(QStringLiteral("sending")).toObject();
    // Only the block in hand clears the mark: with projector 2 source 3 being sent, a fate for
    // projector 1 source 3 leaves it standing.
    if (sending.value(QStringLiteral("projector")).toInt() == projector &&
        sending.value(QStringLiteral("source")).toInt() == source)
        Entry.remove(QStringLiteral("sending"));
    // One write covers both changes, so the file does not show this block as settled and still
    // being sent.
    Write();
}

void TRunJournal::Write()
{
    // Done at each write, so a directory that is absent or was removed during the run is made
    // again.
    QDir().mkpath(QFileInfo(File).absolutePath());
    // QSaveFile writes to a temporary file and puts it in place at commit. A program killed
    // halfway leaves the former journal whole rather than a torn one.
    QSaveFile file(File);
    if (file.open(QIODevice::WriteOnly) &&
        file.write(QJsonDocument(Entry).toJson(QJsonDocument::Compact)) >= 0 && file.commit())
        return;
    // exchange returns the old value: the first failure emits the signal, later ones stay silent
    // until Follow resets Failed. The run goes on regardless, and the next change tries to write
    // again.
    if (!std::exchange(Failed, true))
        emit WriteFailed(File, file.errorString());
}
