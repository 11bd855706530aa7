// The compare run end to end in the window: the main window on the real serial port against
// quorvane-sim on a pseudo-terminal, with one block file changed, and a projector that the compare
// puts back on its source. Only the timer intervals are shortened.

#include "BlockRun.h"
#include "BrowseEdit.h"
#include "ChangedBlockSet.h"
#include "ConfigHome.h"
#include "DeskSetup.h"
#include "FMain.h"
#include "SimulatorProcess.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace
{

// A compare run of 2 projectors takes 42 ticks.
constexpr int RunTimeoutMs = 120000;

} // namespace

class TestE2eCompare : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;

private slots:
    // The blocks read, one file changed: the compare run finds exactly that one. Nothing is
    // written.
    void compareFindsTheChangedBlock()
    {
        QTemporaryDir simBlocks; // the simulator would keep blocks written to it here
        QTemporaryDir setDir;
        SimulatorProcess sim;
        QString failure;
        QVERIFY2(sim.Start({"--first", "1", "--last", "2", "--blocks", simBlocks.path()}, failure),
                 qPrintable(failure));
        PointProgramAt(sim.Device, 1, 2);
        ChangedBlockSet set;
        QVERIFY(set.Write(setDir.path()));

        QStringList boxes;
        TFormMainOptions options = QuietBoxes(boxes);
        ShortenTicks(options);
        TFormMain form(std::move(options));
        form.EditBlockDir->SetPath(setDir.path());
        form.ButtonCompareAll->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form.TimerBlocks->isActive(), RunTimeoutMs);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].startsWith("Not all blocks are equal to the block files: 3 equal, 1 "
                                     "different."),
                 qPrintable(boxes[0]));
        QVERIFY2(boxes[0].contains(
                     QString("Projector 2, source 93: differs: %1, the first is byte %2 (line 2)")
                         .arg(set.differingBytes == 1 ? "1 byte" : "2 bytes")
                         .arg(set.firstDifference)),
                 qPrintable(boxes[0]));

        // The simulator was written nothing: it keeps no block file.
        QVERIFY(QDir(simBlocks.path()).entryList(QDir::Files).isEmpty());
        QVERIFY(sim.Stop());
    }

    // A projector on source 93 before the compare is on source 93 again after it, though the
    // compare switched it to source 3 and back to read both blocks; also when the operator stops
    // the run while it is on source 3, and when they do that twice in a row.
    void compareLeavesTheProjectorOnItsSource_data()
    {
        QTest::addColumn<int>("stops");
        QTest::newRow("run to its end") << 0;
        QTest::newRow("stopped on source 3") << 1;
        QTest::newRow("stopped twice in a row") << 2;
    }
    void compareLeavesTheProjectorOnItsSource()
    {
        QFETCH(int, stops);
        QTemporaryDir setDir;
        SimulatorProcess sim;
        QString failure;
        QVERIFY2(sim.Start({"--first", "1", "--last", "1"}, failure), qPrintable(failure));
        PointProgramAt(sim.Device, 1, 1);
        ChangedBlockSet set;
        QVERIFY(set.Write(setDir.path()));

        QStringList boxes;
        TFormMainOptions options = QuietBoxes(boxes);
        ShortenTicks(options);
        TFormMain form(std::move(options));
        form.SetCurrentProjector(1);
        form.ButtonSetSource93->click();
        form.ButtonReadSource->click();
        QTRY_COMPARE_WITH_TIMEOUT(form.ReportedSource, 93, 10000);

        form.EditBlockDir->SetPath(setDir.path());
        for (int stop = 0; stop < stops; ++stop) {
            form.ButtonCompareAll->click();
            // Past step 2: the projector was switched to source 3.
            QTRY_VERIFY_WITH_TIMEOUT(form.Run->SeqStep >= 3, RunTimeoutMs);
            form.ButtonStopPrg->click();
            QVERIFY(!form.TimerBlocks->isActive());
        }
        if (stops == 0) {
            form.ButtonCompareAll->click();
            QTRY_VERIFY_WITH_TIMEOUT(!form.TimerBlocks->isActive(), RunTimeoutMs);
            QCOMPARE(boxes.size(), 1);
            QVERIFY2(boxes[0].startsWith("All blocks are equal"), qPrintable(boxes[0]));
        }

        form.SetReportedSource(0);
        form.SetCurrentProjector(1);
        form.ButtonReadSource->click();
        QTRY_COMPARE_WITH_TIMEOUT(form.ReportedSource, 93, 10000);
        QVERIFY(sim.Stop());
    }
};

QTEST_MAIN(TestE2eCompare)
#include "test_e2e_compare.moc"
