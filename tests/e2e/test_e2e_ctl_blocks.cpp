// quorvanectl's block programs end to end, with the window's one-second ticks (21 s per projector):
// a backup of the blocks with read-all, a write-all of other blocks, and a compare of the
// projectors with the backup, one after the other on the same line of quorvane-sim.

#include "CtlLine.h"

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
};

QTEST_GUILESS_MAIN(TestE2eCtlBlocks)
#include "test_e2e_ctl_blocks.moc"
