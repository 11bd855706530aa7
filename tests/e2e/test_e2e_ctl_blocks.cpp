// quorvanectl's block programs end to end, with the window's one-second ticks (21 s per projector):
// a backup of the blocks with read-all, a write-all of other blocks, and a compare of the
// projectors with the backup, one after the other on the same line of quorvane-sim.

#include "CtlLine.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestE2eCtlBlocks : public QObject, public CtlLine
{
    Q_OBJECT

private slots:
    void initTestCase() { StartLine(); }

    void cleanupTestCase() { QVERIFY(sim.Stop()); }

    // The block programs over projectors 1 and 2 (write-all over 2 and 3), one after the other on
    // the same simulator: read-all keeps its blocks, write-all changes those of projectors 2 and
    // 3, so that a compare with what read-all kept finds projector 2 different. Each: the frames,
    // the JSON per projector and source, the closing object, the files and the exit status.
    void blockPrograms_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("blockCommand"); // of Frames(), or "compare"
        QTest::addColumn<int>("first");
        QTest::addColumn<QStringList>("results"); // "projector:source:result"
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("status");
        const QString kept = work.filePath("kept");
        const QString own = work.filePath("own");
        QTest::newRow("read-all makes its directory")
            << QStringList{"--last", "2", "read-all", kept} << "72" << 1
            << QStringList{"1:3:read", "1:93:read", "2:3:read", "2:93:read"}
            << "finished: 4 blocks read from projectors 1..2" << 0;
        QTest::newRow("write-all")
            << QStringList{"--first", "2", "write-all", own} << "71" << 2
            << QStringList{"2:3:written", "2:93:written", "3:3:written", "3:93:written"}
            << "finished: 4 blocks written to projectors 2..3" << 0;
        QTest::newRow("compare with a directory, projector 2 changed")
            << QStringList{"--last", "2", "compare", kept} << "compare" << 1
            << QStringList{"1:3:equal", "1:93:equal", "2:3:different", "2:93:different"}
            << "finished: not every block of projectors 1..2 equal to its block file (2 equal, 2 "
               "different)"
            << 1;
    }
    void blockPrograms()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, blockCommand);
        QFETCH(int, first);
        QFETCH(QStringList, results);
        QFETCH(QString, outcome);
        QFETCH(int, status);
        RunBlockProgram(arguments, blockCommand, first, results, outcome, status);
    }

    // Block files that are no block files, over projector 1: write-all halts at the first one
    // before anything of it is sent, as at a missing file; a compare calls each one unreadable.
    // Exit status 1 either way.
    void blockFilesThatAreNoBlockFiles_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("result"); // of the closing object
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QStringList>("blocks"); // "source: result: reason" per block object
        QTest::addColumn<QStringList>("frames");
        const QString p1 = QStringLiteral("1:");
        const QString halted = "halted at projector 1 source 3: can not use file \"%1\": not a "
                               "well-formed block file (5 lines where 24 belong)";
        QTest::newRow("write-all")
            << "write-all"
            << "halted" << halted
            << QStringList{"3: not-done: " + halted, "93: not-done: " + halted}
            << QStringList{p1 + "13:00 00 00 00", p1 + "4A:00 00 00 00"};
        QTest::newRow("compare")
            << "compare"
            << "finished"
            << "finished: not every block of projectors 1..1 equal to its block file (2 file not "
               "readable)"
            << QStringList{"3: unreadable: file not readable: not a well-formed block file (5 "
                           "lines where 24 belong)",
                           "93: unreadable: file not readable: not a regular file"}
            << BlockProgramFrames(1, "compare");
    }
    void blockFilesThatAreNoBlockFiles()
    {
        QFETCH(QString, command);
        QFETCH(QString, result);
        QFETCH(QString, outcome);
        QFETCH(QStringList, blocks);
        QFETCH(QStringList, frames);
        WriteSettings(1, 1, 3, setDir.path());
        const QString dir = work.filePath("damaged-" + command);
        QVERIFY(QDir().mkpath(dir));
        const QString file3 = Sim::BlockFile::Path(dir, 1, 3);
        QString error;
        QVERIFY2(Sim::BlockFile::Write(file3, OwnBlock(), &error), qPrintable(error));
        WriteFile(file3, ReadAll(file3).left(5 * 31));
        QVERIFY(MakeFifo(Sim::BlockFile::Path(dir, 1, 93)));
        Frames();
        simLog.clear();

        const CtlRun run = Ctl({"--last", "1", command, dir, "--json"}, BlockProgramTimeoutMs);
        QVERIFY2(run.status == 1, qPrintable(run.err + run.out));
        QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        const QJsonObject closing = QJsonDocument::fromJson(lines.takeLast().toUtf8()).object();
        QCOMPARE(closing.value("result").toString(), result);
        QCOMPARE(closing.value("outcome").toString(),
                 outcome.contains("%1") ? outcome.arg(file3) : outcome);
        QCOMPARE(closing.value("succeeded").toBool(), false);
        QStringList found;
        for (const QString& line : lines) {
            const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
            found.append(
                QStringLiteral("%1: %2: %3")
                    .arg(object.value("source").toInt())
                    .arg(object.value("result").toString(), object.value("reason").toString()));
        }
        for (QString& block : blocks)
            block = block.contains("%1") ? block.arg(file3) : block;
        QCOMPARE(found, blocks);
        CheckFrames(frames);
        if (command == "write-all")
            QVERIFY(DiskLog().contains("[blocks] ERROR, can not use file \"" + file3.toUtf8() +
                                       "\": not a well-formed block file (5 lines where 24 "
                                       "belong)\n"));
    }

    // A write that halts at a missing block file tells a program of every block of the range: the
    // one written, and each that it did not come to, with the run's outcome as the reason; its
    // closing object says why it halted.
    void aHaltedWriteTellsEveryBlock()
    {
        WriteSettings(1, 1, 2, setDir.path());
        const QString partial = work.filePath("partial");
        QVERIFY(QDir().mkpath(partial));
        QString error;
        QVERIFY2(Sim::BlockFile::Write(Sim::BlockFile::Path(partial, 1, 3), OwnBlock(), &error),
                 qPrintable(error));
        Frames();
        simLog.clear();

        const CtlRun run = Ctl({"--json", "write-all", partial}, BlockProgramTimeoutMs);
        QVERIFY2(run.status == 1, qPrintable(run.err + run.out));
        QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        const QJsonObject closing = QJsonDocument::fromJson(lines.takeLast().toUtf8()).object();
        QCOMPARE(closing.value("result").toString(), "halted");
        QCOMPARE(closing.value("succeeded").toBool(), false);
        const QString outcome = closing.value("outcome").toString();
        QVERIFY2(outcome.startsWith("halted at projector 1 source 93: "), qPrintable(outcome));
        QCOMPARE(closing.value("reason").toString(), outcome.section(": ", 1));
        QStringList found;
        for (const QString& line : lines) {
            const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
            const QString result = object.value("result").toString();
            found.append(QStringLiteral("%1:%2:%3")
                             .arg(object.value("projector").toInt())
                             .arg(object.value("source").toInt())
                             .arg(result));
            QCOMPARE(object.value("reason").toString(), result == u"written" ? QString() : outcome);
        }
        QCOMPARE(found,
                 QStringList({"1:3:written", "1:93:not-done", "2:3:not-done", "2:93:not-done"}));
        CheckFrames({"1:13:00 00 00 00", "1:4A:00 00 00 00", "1:71:" + Parameters(1, 3),
                     "1:19:00 00 00 00", "1:13:00 00 00 00", "1:4A:00 00 00 00"});
    }
};

QTEST_GUILESS_MAIN(TestE2eCtlBlocks)
#include "test_e2e_ctl_blocks.moc"
