#pragma once

// A block program of quorvanectl: read all, write all or compare all over the projector range,
// and the fast setup, which is a write run of a block set. The engine's run (TBlockRun) does the
// work; this drives it with a tick a second, as the window does, until it ends, and tells what
// it did: the run's log lines, one result per projector and source, and how the run ended.
//
//   quorvanectl: fast setup 3.1 finished: 12 blocks written to projectors 1..6
//   {"command":"read-all","file":"/srv/b/Projector1_Source3.txt","projector":1,"result":"read",
//    "source":3}

#include "CtlRequest.h"

#include <QByteArray>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

class TBlockRun;
class TLine;

class TCtlBlockProgram : public QObject
{
    Q_OBJECT
public:
    // The window's tick of a block program.
    static constexpr int TickMs = 1000;

    // mode: TBlockRun::ReadRun, WriteRun or CompareRun. name: the run's name in its closing line,
    // "fast setup 3.1".
    TCtlBlockProgram(TLine& line, TDeskCommand command, const QString& name, int mode,
                     int firstProjector, int lastProjector, const QString& directory,
                     QObject* parent = nullptr);

    // Runs the program until it ends (the run's idle limit ends a stuck one); returns the exit
    // status: done when every block was read, written or equal, the port unavailable when the line
    // failed before a frame went out, else not all done.
    int Run();
    // Ends the run where it stands (why: what asked for it), as the window's run ends when the
    // window closes: its closing line says where and why, and nothing is put back.
    void Stop(const QString& why);

    // The run journal that the run keeps (RunJournal.h); empty: none.
    QString JournalFile;

signals:
    // A line of the block program's log.
    void Logged(const QString& line);
    // The run journal could not be written, for the reason given.
    void JournalWriteFailed(const QString& fileName, const QString& reason);
    // Where the run stands, for the progress line.
    void Doing(const QString& text);
    // The result of one projector and source, as a JSON object; at the end also of each that the
    // run did not come to.
    void BlockResult(const QByteArray& json);
    // The run has ended: the closing line for people, without the program's name, and as JSON.
    void Closing(const QString& line, const QByteArray& json);

private:
    QByteArray BlockJson(int projector, int source, const QString& result,
                         const QString& reason = QString()) const;
    // Tells the result of every block of the range that the ended run did not come to: stopped,
    // or not done when the run ended otherwise, with why.
    void TellBlocksNotDone(const TBlockRun& run, const QString& why);

    TLine& Line;
    const TDeskCommand Command;
    const QString Name;
    const int Mode;
    const int FirstProjector;
    const int LastProjector;
    const QString Directory;
    // The run while it runs.
    TBlockRun* Current = nullptr;
    QString StopReason;
    // The projectors and sources whose blocks have their result.
    QSet<QPair<int, int>> Settled;
};
