#pragma once

// The journal of a block program on disk: written when the run starts (its name, mode, range,
// directory, start time and program), rewritten whole as it goes (where it stands, each block
// read, written or compared, the block being written), and removed when the run ends in any way
// the program saw. A journal found when a program starts therefore tells of a run that was cut
// short: the program killed, the power lost. Each writing replaces the file whole (QSaveFile), so
// that a cut leaves the last journal or the one before, never half of one.
//
// The journal of a desk on a line lies in the daily log directory, which the window and
// quorvanectl share, under a name of its settings store and its line:
//   ~/.local/share/Sandvale/Quorvane/logs/quorvane-0123456789abcdef-run.json

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

class TBlockRun;

class TRunJournal : public QObject
{
    Q_OBJECT
public:
    // A journal is a few kB; no more than this is read of a file in its place.
    static constexpr qint64 MostBytesRead = 64 * 1024;

    // The journal of the desk whose settings store is settingsLocation on line (as LineIdentity
    // names it), in directory: one per line, so that a block program on one line of the desk is
    // never told as cut short by a program that takes another line.
    static QString FileName(const QString& directory, const QString& settingsLocation,
                            const QString& line);

    // What a journal left at fileName tells of its run, as one line for the logs, "The last block
    // program was cut short: ..."; empty when none was left. The journal is removed then: the
    // logs keep what it said, and a run started later would replace it anyway.
    static QString TakeLeftOver(const QString& fileName);

    explicit TRunJournal(const QString& fileName, QObject* parent = nullptr);

    // Keeps the journal of run until it ends; called before the run starts.
    void Follow(TBlockRun& run);

signals:
    // The journal could not be written, for the reason given; raised once per run. The run goes
    // on without it.
    void WriteFailed(const QString& fileName, const QString& reason);

private:
    void Write();
    void NoteBlock(int projector, int source, const QString& fate);

    const QString File;
    QJsonObject Entry; // what the file holds
    QJsonArray Blocks; // Entry's "blocks", as they settle
    bool Failed = false;
};
