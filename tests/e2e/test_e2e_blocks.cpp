// The block programs end to end: the main window on the real serial port, talking to
// quorvane-sim on a pseudo-terminal. Read all sources of projector 1 into a directory, change
// one block file, write all sources back, and look at the blocks the simulator keeps. A fast setup
// started from the command line that halts at a missing file, and the operator's retry. Only the
// timer intervals are shortened.

#include "BlockFile.h"
#include "BrowseEdit.h"
#include "ConfigHome.h"
#include "DeskSetup.h"
#include "FMain.h"
#include "Line.h"
#include "SimBlockFile.h"
#include "SimProjector.h"
#include "SimulatorProcess.h"
#include "TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace
{

constexpr int Projectors[] = {1};
constexpr int Sources[] = {3, 93};
// The changed block file and its new first line.
constexpr int ChangedProjector = 1;
constexpr int ChangedSource = 93;
const QByteArray ChangedLine = "DE AD BE EF 00 11 22 33 44 55";

// A run of 1 projector takes 21 ticks; this leaves room for the waits on a busy machine.
constexpr int RunTimeoutMs = 120000;

QByteArray BlockOfFile(const QString& fileName)
{
    return BlockFile::BlockFromLines(BlockFile::SplitLines(ReadAll(fileName)));
}

} // namespace

class TestE2eBlocks : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;
    QTemporaryDir simBlocks; // the simulator keeps the blocks written to it here
    QTemporaryDir blockDir;  // the window's block directory
    SimulatorProcess sim;

private slots:
    void initTestCase()
    {
        QString failure;
        QVERIFY2(sim.Start({"--first", "1", "--last", "1", "--blocks", simBlocks.path()}, failure),
                 qPrintable(failure));
        PointProgramAt(sim.Device, 1, 1);
    }

    void cleanupTestCase() { QVERIFY(sim.Stop()); }

    void readAllChangeOneWriteAll()
    {
        QStringList boxes;
        TFormMainOptions options = QuietBoxes(boxes);
        ShortenTicks(options);
        TFormMain form(std::move(options));
        QCOMPARE(form.Line->ChosenPort(), 1);
        form.EditBlockDir->SetPath(blockDir.path());

        // Read all: two files per projector, each the simulator's block in the block file form.
        form.ButtonReadAllClick();
        QTRY_VERIFY_WITH_TIMEOUT(!form.TimerBlocks->isActive(), RunTimeoutMs);
        QCOMPARE(boxes, QStringList{"All projectors successfully readed!"});
        QCOMPARE(form.Line->ErrorFlag(), false);
        for (int p : Projectors)
            for (int s : Sources) {
                const QByteArray block = Sim::Projector(p).Block(s);
                QCOMPARE(ReadAll(BlockFile::FileName(blockDir.path(), p, s)),
                         Sim::BlockFile::Format(block));
            }

        // Change the first line of one file.
        const QString changed =
            BlockFile::FileName(blockDir.path(), ChangedProjector, ChangedSource);
        QByteArray text = ReadAll(changed);
        text.replace(0, ChangedLine.size(), ChangedLine);
        WriteFile(changed, text);

        // Write all: every projector now keeps the blocks of the files.
        boxes.clear();
        form.ButtonWriteAllClick();
        QTRY_VERIFY_WITH_TIMEOUT(!form.TimerBlocks->isActive(), RunTimeoutMs);
        QCOMPARE(boxes, QStringList{"All projectors successfully updated!"});
        QCOMPARE(form.Line->ErrorFlag(), false);
        for (int p : Projectors)
            for (int s : Sources) {
                QString error;
                const std::optional<QByteArray> kept =
                    Sim::BlockFile::Read(Sim::BlockFile::Path(simBlocks.path(), p, s), &error);
                QVERIFY2(kept, qPrintable(error));
                QCOMPARE(*kept, BlockOfFile(BlockFile::FileName(blockDir.path(), p, s)));
                const bool isChanged = p == ChangedProjector && s == ChangedSource;
                QCOMPARE(*kept == Sim::Projector(p).Block(s), !isChanged);
            }
        QString error;
        const std::optional<QByteArray> kept = Sim::BlockFile::Read(
            Sim::BlockFile::Path(simBlocks.path(), ChangedProjector, ChangedSource), &error);
        QVERIFY2(kept, qPrintable(error));
        QCOMPARE(kept->left(10), QByteArray::fromHex(ChangedLine));
    }

    // A fast setup started from the command line halts at a missing block file: the window is the
    // operator's again (normal cursor, menus and pages usable) and a box says why. With the file
    // put back, the operator's second fast setup succeeds: the closing line and the exit status
    // tell of that run.
    void haltedFastSetupGivesTheWindowBackAndTheRetryCounts()
    {
        QTemporaryDir set;
        for (int p : Projectors)
            for (int s : Sources) {
                QString error;
                QVERIFY2(Sim::BlockFile::Write(Sim::BlockFile::Path(set.path(), p, s),
                                               Sim::Projector(p).Block(s), &error),
                         qPrintable(error));
            }
        const QString missing = BlockFile::FileName(set.path(), 1, 93);
        const QByteArray kept = ReadAll(missing);
        QVERIFY(QFile::remove(missing));

        QStringList boxes;
        TFormMainOptions options = QuietBoxes(boxes);
        ShortenTicks(options);
        options.arguments = {"/V3"};
        TFormMain form(std::move(options));
        form.EditPath31->SetPath(set.path());
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.isEmpty(), RunTimeoutMs);
        QCOMPARE(boxes,
                 QStringList{"Error while writing blocks to projectors: can not find file \"" +
                             missing + "\", please try again!"});
        QVERIFY(!form.TimerBlocks->isActive());
        QVERIFY(!form.Unattended);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(form.Exit1->isEnabled());
        QVERIFY(form.Help1->menuAction()->isEnabled());
        QVERIFY(form.PageControl1->isEnabled());
        QCOMPARE(form.ExitStatus(), 1);
        QCOMPARE(form.ClosingLine(), "quorvane: fast setup 3.1 halted at projector 1 source 93: "
                                     "can not find file \"" +
                                         missing + "\"");

        WriteFile(missing, kept);
        boxes.clear();
        form.ButtonV3->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form.TimerBlocks->isActive(), RunTimeoutMs);
        QCOMPARE(boxes, QStringList{"All projectors successfully updated!"});
        QCOMPARE(form.ClosingLine(),
                 "quorvane: fast setup 3.1 finished: 2 blocks written to projectors 1..1");
        QCOMPARE(form.ExitStatus(), 0);
    }
};

QTEST_MAIN(TestE2eBlocks)
#include "test_e2e_blocks.moc"
