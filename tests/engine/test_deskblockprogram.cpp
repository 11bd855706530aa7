// The desk's block programs without any face: what a request runs, the rules that refuse to start
// it, and a run driven through the desk over scripted projectors 1 and 2, with the result of each
// block, its closing and its exit status.

#include "BlockFile.h"
#include "Desk.h"
#include "DeskBlockProgram.h"
#include "Line.h"
#include "ScriptedLine.h"
#include "SettledLine.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// A desk on port 1 over scripted projectors 1 and 2 (the range 1..2), with a block directory.
struct ScriptedDesk {
    // The members are built from top to bottom and destroyed in reverse. The port must therefore
    // stay above the line, which takes it in its constructor, and the line above the desk, which
    // takes the line.
    ScriptedLine* port = new ScriptedLine; // owned by the line
    TLine line{port, 50};
    TDesk desk{line, 50};
    QTemporaryDir dir;

    // Builds a desk that is ready to run: port 1 is chosen, the range is set and every projector
    // has its two blocks, sources 3 and 93. A test that needs another state changes it afterwards,
    // as the rows without a port and the range 0 to 2 do.
    ScriptedDesk()
    {
        // The line must not send on its own tick here, because Settle drives the sending and a
        // test decides when the run moves on.
        line.StopSendTick();
        line.ChoosePort(1);
        desk.SetRange(1, 2);
        // Each block is made from its own number: 103 and 193 for projector 1, 203 and 293 for
        // projector 2. WriteBlockFiles uses the same formula, so its files match these blocks
        // unless a difference is asked for.
        for (int p : {1, 2})
            for (int s : {3, 93})
                port->blocks[{p, s}] = ScriptedLine::Block(p * 100 + s);
    }

    // Saves one file for each projector and source under the name that BlockFile::FileName gives.
    // The default 0 matches neither projector, so all four files then equal the scripted blocks.
    void WriteBlockFiles(int differentProjector = 0) const
    {
        for (int p : {1, 2})
            for (int s : {3, 93}) {
                // The comparison adds 1 for the projector that is to differ. With
                // differentProjector 2, source 3 is made from 204 instead of 203 and source 93
                // from 294 instead of 293, while projector 1 keeps 103 and 193.
                const QByteArray block =
                    ScriptedLine::Block(p * 100 + s + (p == differentProjector));
                QString reason;
                // A failed save marks the test as failed but returns from this function only,
                // since QVERIFY2 leaves just the function it stands in.
                QVERIFY2(BlockFile::Save(BlockFile::FileName(dir.path(), p, s),
                                         BlockFile::LinesFromBlock(block), reason),
                         qPrintable(reason));
            }
    }

    // The send ticks and the answers between two ticks of the run, until the line is quiet.
    void Settle() { QVERIFY2(SettleLine(line, *port), "the line did not settle"); }

    // Ticks of the desk, each followed by the line settling, while its program runs.
    void Ticks(int most)
    {
        // Running is asked before each tick, so the loop ends as soon as the program does. The
        // limit only keeps a run that never ends from looping for ever, which is why callers can
        // pass 1000 for a run to its end.
        for (int tick = 0; tick < most && desk.BlockPrograms().Running(); ++tick) {
            desk.BlockPrograms().Tick();
            Settle();
        }
    }
};

// Builds a request with the two fields that these tests vary; the others keep their defaults. An
// empty set version stands for a command without a block set.
TDeskRequest Request(TDeskCommand command, const QString& setVersion = QString())
{
    TDeskRequest request;
    request.Command = command;
    request.SetVersion = setVersion;
    return request;
}

// The first refusal of a start, in the order that every face asks: the range, the directory
// given, the directory on disk.
std::optional<TBlockProgramRefusal> FirstRefusal(const TBlockProgram& program, int first, int last,
                                                 bool& made)
{
    // Set before the first check, so that the early returns below also report that no directory
    // was made.
    made = false;
    if (auto refusal = RefuseEmptyRange(program, first, last))
        return refusal;
    if (auto refusal = RefuseNoDirectory(program))
        return refusal;
    // This check comes last because it looks at the disk and can make the directory of a read run.
    // A start refused for its range or for a missing directory name thus leaves nothing behind on
    // disk.
    const TBlockDirectoryCheck check = CheckBlockDirectory(program);
    made = check.Made;
    return check.Refusal;
}

} // namespace

// Qt Test runs each slot once for every row of the slot with the same name plus _data, and a slot
// without such a partner once. The cells of a row must follow the order and types of the columns.
class TestDeskBlockProgram : public QObject
{
    Q_OBJECT

private slots:
    // What each request runs, by the names that closing lines and journals carry.
    void programOfEachRequest_data()
    {
        QTest::addColumn<TDeskCommand>("command");
        QTest::addColumn<QString>("set");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("heading");
        QTest::newRow("read all") << TDeskCommand::ReadAll << "" << TBlockRun::ReadRun
                                  << "read all sources"
                                  << "Reading all Blocks to /b";
        QTest::newRow("write all")
            << TDeskCommand::WriteAll << "" << TBlockRun::WriteRun << "write all sources"
            << "Writing all Blocks from /b";
        QTest::newRow("compare") << TDeskCommand::Compare << "" << TBlockRun::CompareRun
                                 << "compare all sources"
                                 << "Comparing all Blocks with /b";
        // A fast setup is a write run that carries its set version in the name. The version
        // changes the name only: the heading is the same as for write all.
        QTest::newRow("fast setup 3.1")
            << TDeskCommand::FastSetup << "3.1" << TBlockRun::WriteRun << "fast setup 3.1"
            << "Writing all Blocks from /b";
        // With a set version, a compare is named after the set instead of "all sources", while
        // mode and heading stay those of a plain compare.
        QTest::newRow("compare with set 2.32")
            << TDeskCommand::Compare << "2.32" << TBlockRun::CompareRun << "compare with set 2.32"
            << "Comparing all Blocks with /b";
    }
    void programOfEachRequest()
    {
        QFETCH(TDeskCommand, command);
        QFETCH(QString, set);
        QFETCH(int, mode);
        QFETCH(QString, name);
        QFETCH(QString, heading);
        // The path is only carried through as text here: the test makes no such directory, and the
        // program is neither checked nor started.
        const TBlockProgram program = BlockProgramOf(Request(command, set), QStringLiteral("/b"));
        QCOMPARE(program.Mode, mode);
        QCOMPARE(program.Name, name);
        QCOMPARE(program.Heading, heading);
        QCOMPARE(program.Directory, QStringLiteral("/b"));
    }

    // The block sets by their version, each with the settings value of its directory.
    void blockSetsByVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("settingsValue"); // empty: no such set
        QTest::newRow("3.1") << "3.1"
                             << "BlockDirVersion3";
        QTest::newRow("2.32") << "2.32"
                              << "BlockDirVersion2";
        QTest::newRow("3.2") << "3.2"
                             << "";
        // An empty version must find no set, just like the unknown 3.2, so a request without a
        // version is never taken for one of the sets.
        QTest::newRow("empty") << ""
                               << "";
    }
    void blockSetsByVersion()
    {
        QFETCH(QString, version);
        QFETCH(QString, settingsValue);
        const TBlockSet* set = BlockSetOf(version);
        // BlockSetOf gives a null pointer for an unknown version, which becomes a null QString
        // here. Qt treats that as equal to the empty text in the rows.
        QCOMPARE(set ? QString::fromLatin1(set->SettingsValue) : QString(), settingsValue);
        QCOMPARE(BlockSetChoices(), QStringLiteral("3.1|2.32"));
    }

    // Each rule that refuses a start, with the words for scripts; a read run makes its directory
    // and starts.
    void refusalsOfAStart_data()
    {
        QTest::addColumn<TDeskCommand>("command");
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("directory"); // "dir", "nowhere", "plain", "under-plain", ""
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("line"); // empty: it starts
        QTest::addColumn<bool>("made");
        using C = TDeskCommand;
        QTest::newRow("a read run") << C::ReadAll << ""
                                    << "dir" << 1 << 6 << "" << false;
        // A range need only reach some address, not lie within the addresses: -5 to 99999 covers
        // all of them and starts.
        QTest::newRow("a range beyond the addresses starts") << C::WriteAll << ""
                                                             << "dir" << -5 << 99999 << "" << false;
        QTest::newRow("no projector in the range")
            << C::WriteAll << ""
            << "dir" << 4 << 3 << "no projector in the range 4 to 3; nothing was sent" << false;
        // Here the range is in order, first before last, yet it holds no address, so it is refused
        // with the same words as the reversed range 4 to 3.
        QTest::newRow("a range above the addresses")
            << C::ReadAll << ""
            << "dir" << 17 << 20 << "no projector in the range 17 to 20; nothing was sent" << false;
        // Both the range and the directory are wrong in this row. Only the range may be named,
        // which pins the order of the checks in FirstRefusal.
        QTest::newRow("the range before the directory")
            << C::FastSetup << "3.1"
            << "" << 6 << 2 << "no projector in the range 6 to 2; nothing was sent" << false;
        QTest::newRow("no block set")
            << C::FastSetup << "2.32"
            << "" << 1 << 6
            << "no block set 2.32: BlockDirVersion2 is empty in SETTINGS; nothing was read or "
               "written"
            << false;
        // Blanks count as no directory. The expected words are those of an empty value, with the
        // set and its settings value changed to 3.1.
        QTest::newRow("a block set of blanks")
            << C::Compare << "3.1"
            << "  " << 1 << 6
            << "no block set 3.1: BlockDirVersion3 is empty in SETTINGS; nothing was read or "
               "written"
            << false;
        QTest::newRow("write all from nowhere")
            << C::WriteAll << ""
            << "nowhere" << 1 << 6
            << "the directory DIR/nowhere does not exist; nothing was written" << false;
        QTest::newRow("compare with nowhere")
            << C::Compare << ""
            << "nowhere" << 1 << 6
            << "the directory DIR/nowhere does not exist; nothing was compared" << false;
        QTest::newRow("write all from a file")
            << C::WriteAll << ""
            << "plain" << 1 << 6 << "DIR/plain is not a directory; nothing was written" << false;
        QTest::newRow("read all into a file")
            << C::ReadAll << ""
            << "plain" << 1 << 6 << "DIR/plain is not a directory; nothing was read" << false;
        // Only a read run may make a missing directory; the rows for write all and compare refuse
        // the same "nowhere".
        QTest::newRow("read all makes its directory") << C::ReadAll << ""
                                                      << "nowhere" << 1 << 6 << "" << true;
        // The parent of this path is a plain file, so the directory cannot be made even by a read
        // run.
        QTest::newRow("read all into a directory that cannot be made")
            << C::ReadAll << ""
            << "under-plain" << 1 << 6
            << "the directory DIR/plain/sub does not exist and cannot be made; nothing was read"
            << false;
    }
    void refusalsOfAStart()
    {
        QFETCH(TDeskCommand, command);
        QFETCH(QString, set);
        QFETCH(QString, directory);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, line);
        QFETCH(bool, made);
        const QTemporaryDir work;
        WriteFile(work.filePath("plain"), "not a directory");
        // Turns the word of the row into a path. The two special words come first, empty or blank
        // text passes unchanged because it is itself the case under test, and "nowhere" and
        // "plain" become names inside the work directory.
        const QString path = directory == "dir"              ? work.path()
                             : directory == "under-plain"    ? work.filePath("plain/sub")
                             : directory.trimmed().isEmpty() ? directory
                                                             : work.filePath(directory);
        const TBlockProgram program = BlockProgramOf(Request(command, set), path);

        bool wasMade = false;
        const auto refusal = FirstRefusal(program, first, last, wasMade);
        const QString words =
            refusal ? BlockProgramRefusalLine(*refusal, QStringLiteral("SETTINGS")) : QString();
        // DIR stands for the work directory, whose name is new on each run. The replacement is
        // case-sensitive and so leaves BlockDirVersion2 alone. The separators are converted
        // afterwards, to match the native form of the paths in the refusal.
        QCOMPARE(words, QDir::toNativeSeparators(QString(line).replace("DIR", work.path())));
        QCOMPARE(wasMade, made);
        // A start that is allowed must find its directory on disk, whether it was there before or
        // has just been made.
        if (!refusal)
            QVERIFY(QFileInfo(path).isDir());
        if (refusal)
            QCOMPARE(refusal->Program.Name, program.Name);
    }

    // A run through the desk: one result per block, whatever became of it, and the closing with
    // the exit status.
    void runEndsWithItsClosingAndStatus_data()
    {
        QTest::addColumn<TDeskCommand>("command");
        // The word for what the test arranges: "files" and "files differ" write block files first,
        // "no port" takes the port away, "interrupt" stops the run half-way, and empty changes
        // nothing.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("blocks"); // "projector/source result", in their order
        QTest::addColumn<QString>("reason");     // of the first block not done; empty: all were
        using C = TDeskCommand;
        // Builds the expected list for rows where all four blocks end alike. The order is that of
        // the run: both sources of projector 1, then both of projector 2.
        const auto all = [](const QString& result) {
            return QStringList{"1/3 " + result, "1/93 " + result, "2/3 " + result,
                               "2/93 " + result};
        };
        QTest::newRow("read all") << C::ReadAll << ""
                                  << "finished" << true << DeskExit::Done << all("read") << "";
        QTest::newRow("write all") << C::WriteAll << "files"
                                   << "finished" << true << DeskExit::Done << all("written") << "";
        QTest::newRow("compare, all equal")
            << C::Compare << "files"
            << "finished" << true << DeskExit::Done << all("equal") << "";
        // A compare that finds differences still runs to its end, so the result is "finished", but
        // it does not count as succeeded and the exit status is NotAllDone.
        QTest::newRow("compare, projector 2 differs")
            << C::Compare << "files differ"
            << "finished" << false << DeskExit::NotAllDone
            << QStringList{"1/3 equal", "1/93 equal", "2/3 different", "2/93 different"}
            << "differs: ";
        // The run halts at its first block, yet all four blocks are reported, the ones never
        // reached as "not-done" too.
        QTest::newRow("a write without block files halts")
            << C::WriteAll << ""
            << "halted" << false << DeskExit::NotAllDone << all("not-done")
            << "halted at projector 1 source 3: ";
        // The only row with the status LineUnavailable.
        QTest::newRow("no port chosen: nothing went out")
            << C::ReadAll << "no port"
            << "aborted" << false << DeskExit::LineUnavailable << all("not-done")
            << "aborted at projector 1 source 3: no port chosen";
        QTest::newRow("interrupted after projector 1")
            << C::ReadAll << "interrupt"
            << "interrupted" << false << DeskExit::NotAllDone
            << QStringList{"1/3 read", "1/93 read", "2/3 stopped", "2/93 stopped"}
            << "not done: asked to end (SIGTERM)";
    }
    void runEndsWithItsClosingAndStatus()
    {
        QFETCH(TDeskCommand, command);
        QFETCH(QString, fault);
        QFETCH(QString, result);
        QFETCH(bool, succeeded);
        QFETCH(int, status);
        QFETCH(QStringList, blocks);
        QFETCH(QString, reason);
        ScriptedDesk d;
        if (fault.startsWith("files"))
            d.WriteBlockFiles(fault == "files differ" ? 2 : 0);
        if (fault == "no port")
            d.line.ChoosePort(0);
        TDeskBlockPrograms& programs = d.desk.BlockPrograms();
        QList<TBlockResult> results;
        // Connected before Start, so that no result can be missed, whenever the run reports it.
        connect(&programs, &TDeskBlockPrograms::BlockResult, this,
                [&](const TBlockResult& block) { results.append(block); });
        QSignalSpy ended(&programs, &TDeskBlockPrograms::Ended);

        programs.Start(BlockProgramOf(Request(command), d.dir.path()));
        QVERIFY(programs.Ticks().isActive());
        if (fault == "interrupt") {
            // Ticks go one at a time, so the loop stops once the second result is in. Those are
            // sources 3 and 93 of projector 1, which leaves the two blocks of projector 2 to be
            // reported as "stopped".
            while (results.size() < 2)
                d.Ticks(1);
            programs.Interrupt(QStringLiteral("asked to end (SIGTERM)"));
        }
        // Takes the run to its end; if the program has already ended, this does nothing.
        d.Ticks(1000);

        // A program must end exactly once, however it ends, and its tick timer must be stopped by
        // then.
        QCOMPARE(ended.size(), 1);
        QVERIFY(!programs.Ticks().isActive());
        const auto end = ended.first().first().value<TBlockProgramEnd>();
        QCOMPARE(end.ExitStatus, status);
        QCOMPARE(end.Succeeded, succeeded);
        QCOMPARE(end.ClosingLine(), end.Name + ' ' + end.Outcome);
        const QJsonObject closing = QJsonDocument::fromJson(DeskClosingJson(end.Closing)).object();
        QCOMPARE(closing.value("command").toString(), DeskCommandName(command));
        QCOMPARE(closing.value("result").toString(), result);
        QCOMPARE(closing.value("succeeded").toBool(), succeeded);
        QCOMPARE(closing.value("outcome").toString(), end.Outcome);
        QCOMPARE(closing.value("directory").toString(), d.dir.path());
        // The closing carries a reason exactly when the run did not succeed, so a script can rely
        // on the key being absent after a success.
        QCOMPARE(closing.contains("reason"), !succeeded);

        QStringList told;
        QString firstReason;
        for (const TBlockResult& block : results) {
            told.append(QStringLiteral("%1/%2 %3")
                            .arg(block.Projector)
                            .arg(block.Source)
                            .arg(block.Result));
            // The file is named for every block, including those that were never read, written or
            // compared.
            QCOMPARE(block.File, BlockFile::FileName(d.dir.path(), block.Projector, block.Source));
            const QJsonObject json = QJsonDocument::fromJson(BlockResultJson(block)).object();
            QCOMPARE(json.value("result").toString(), block.Result);
            QCOMPARE(json.contains("reason"), !block.Reason.isEmpty());
            // Keeps the first reason that is not empty. In the row where projector 2 differs, the
            // equal blocks 1/3 and 1/93 give none, so the reason of 2/3 is the one kept.
            if (firstReason.isEmpty())
                firstReason = block.Reason;
        }
        QCOMPARE(told, blocks);
        // Only the beginning is compared, so rows such as "differs: " leave the rest of the reason
        // open. An empty expectation is stricter: no block may have given a reason at all.
        QVERIFY2(reason.isEmpty() ? firstReason.isEmpty() : firstReason.startsWith(reason),
                 qPrintable(firstReason));
    }

    // A start while a program runs: the run in progress gives way, says so in its outcome, and
    // the new one runs over the range from its start.
    void aRunInProgressGivesWay()
    {
        ScriptedDesk d;
        d.WriteBlockFiles();
        TDeskBlockPrograms& programs = d.desk.BlockPrograms();
        QSignalSpy ended(&programs, &TDeskBlockPrograms::Ended);
        QStringList started;
        connect(&programs, &TDeskBlockPrograms::Started, this,
                [&](TBlockRun& run) { started.append(run.Name); });
        programs.Start(BlockProgramOf(Request(TDeskCommand::ReadAll), d.dir.path()));
        // A few ticks leave the read run unfinished, so the next Start finds a program still
        // running.
        d.Ticks(3);
        const TBlockProgram compare =
            BlockProgramOf(Request(TDeskCommand::Compare, "3.1"), d.dir.path());
        programs.Start(compare);

        // Checked before any further tick: the first program must have ended within the second
        // Start itself.
        QCOMPARE(ended.size(), 1);
        const auto first = ended.first().first().value<TBlockProgramEnd>();
        QCOMPARE(first.Ending, TBlockRun::End::Interrupted);
        QVERIFY2(first.Outcome.endsWith(": read all sources gave way to compare with set 3.1"),
                 qPrintable(first.Outcome));
        QCOMPARE(started, (QStringList{"read all sources", compare.Name}));
        QVERIFY(programs.Running());
        QCOMPARE(programs.Run()->Name, compare.Name);
        // The new run begins at the first projector of the range and takes over no position from
        // the run that gave way.
        QCOMPARE(programs.Run()->SeqProjector, 1);
        d.Ticks(1000);
        QCOMPARE(ended.size(), 2);
        // The compare finds every block equal to its file, so the second program ends with Done
        // although the first was interrupted.
        QCOMPARE(ended.last().first().value<TBlockProgramEnd>().ExitStatus, DeskExit::Done);
    }

    // Where the run stands, in the words of a progress line, as long as it is within the range.
    void progressTellsTheProjectorInHand()
    {
        ScriptedDesk d;
        // The words below must show the range as 1..2, cut to the addresses, and the run must
        // begin at projector 1, not 0.
        d.desk.SetRange(0, 2); // reaches the addresses 1 and 2
        TDeskBlockPrograms& programs = d.desk.BlockPrograms();
        QStringList words;
        connect(&programs, &TDeskBlockPrograms::Progress, this,
                [&](const TBlockProgramProgress& progress) { words.append(progress.Words); });
        programs.Start(BlockProgramOf(Request(TDeskCommand::FastSetup, "2.32"), d.dir.path()));
        d.Ticks(2);
        // Two ticks give exactly two progress lines, one for each step, both still within the
        // first block.
        QCOMPARE(words,
                 (QStringList{"fast setup 2.32: projector 1 (1..2), source 3, step 1 of 14",
                              "fast setup 2.32: projector 1 (1..2), source 3, step 2 of 14"}));
    }
};

// Supplies a main without a GUI application, so the tests need no display. The moc output is
// included below because a class with Q_OBJECT that is defined in a source file needs its
// generated code in the same file.
QTEST_GUILESS_MAIN(TestDeskBlockProgram)
#include "test_deskblockprogram.moc"
