// The scan of the line and the compare run end to end: the main window on the real serial port,
// and the program itself started with /C3, against quorvane-sim on a pseudo-terminal with silent
// addresses, slow answers and a changed block. The scan runs with the program's own intervals.

#include "BlockFile.h"
#include "BrowseEdit.h"
#include "ConfigHome.h"
#include "FMain.h"
#include "PortSettings.h"
#include "ScanDialog.h"
#include "SettingsStore.h"
#include "SimBlockFile.h"
#include "SimProjector.h"
#include "SimulatorProcess.h"
#include "TestFiles.h"

#include <QAction>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace
{

// Sixteen addresses, the slowest of them given up after about a second each, on a busy machine.
constexpr int ScanTimeoutMs = 60000;
// A compare run of 2 projectors takes 42 ticks.
constexpr int RunTimeoutMs = 120000;
// The program's own: one second to the startup tick, 42 ticks of one second, and room.
constexpr int ProgramTimeoutMs = 150000;

void PointProgramAt(const QString& device, int first, int last)
{
    const auto settings = OpenSettingsStore();
    PointCom1At(*settings, device);
    settings->setValue("FirstProjector", first);
    settings->setValue("LastProjector", last);
}

TFormMainOptions QuietBoxes(QStringList& boxes)
{
    TFormMainOptions options;
    options.confirm = [](const QString&) { return true; };
    options.message = [&boxes](TMessageKind, const QString& text) { boxes.append(text); };
    return options;
}

} // namespace

class TestE2eScanCompare : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;

private slots:
    void scan_data()
    {
        QTest::addColumn<QStringList>("simArguments");
        QTest::addColumn<QList<int>>("answering"); // each on source 3, where the simulator starts
        // Answering late: "answered" or "no answer", as it came in time or not. Every other
        // address gives "no answer".
        QTest::addColumn<QList<int>>("late");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");

        QTest::newRow("1..6, 3 silent")
            << QStringList{"--first", "1", "--last", "6", "--silent", "3"}
            << QList<int>{1, 2, 4, 5, 6} << QList<int>{} << 1 << 6;
        QTest::newRow("12..16") << QStringList{"--first", "12", "--last", "16"}
                                << QList<int>{12, 13, 14, 15, 16} << QList<int>{} << 12 << 16;
        // Answers later than the scan waits, from every other address: none may be taken for
        // the silent address asked after it.
        QTest::newRow("odd addresses answer late, even ones are silent")
            << QStringList{"--first", "1",   "--last",   "16",
                           "--delay", "800", "--silent", "2,4,6,8,10,12,14,16"}
            << QList<int>{} << QList<int>{1, 3, 5, 7, 9, 11, 13, 15} << 0 << 0;
    }

    void scan()
    {
        QFETCH(QStringList, simArguments);
        QFETCH(QList<int>, answering);
        QFETCH(QList<int>, late);
        QFETCH(int, first);
        QFETCH(int, last);
        SimulatorProcess sim;
        QString failure;
        QVERIFY2(sim.Start(simArguments, failure), qPrintable(failure));
        PointProgramAt(sim.Device, 4, 5);

        QStringList boxes;
        TFormMain form(QuietBoxes(boxes));
        form.ScanProjectors1->trigger();
        QVERIFY(form.Scan.Running());
        bool errorFlagSeen = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] { errorFlagSeen = errorFlagSeen || form.ErrorFlag; });
        watch.start(10);
        QTRY_VERIFY_WITH_TIMEOUT(!form.Scan.Running(), ScanTimeoutMs);

        QCOMPARE(form.Scan.end, TLineScan::End::Complete);
        for (int addr = 1; addr <= 16; ++addr) {
            const TScanResult& result = form.Scan.Result(addr);
            const QString answer =
                form.ScanDialog->TableScan->item(addr - 1, TScanDialog::ColumnAnswer)->text();
            if (late.contains(addr) && result.reply != TScanReply::NoAnswer) {
                QCOMPARE(result.reply, TScanReply::Answered);
                QCOMPARE(result.source, 3);
            } else if (late.contains(addr)) {
                QCOMPARE(answer, "no answer");
            } else if (answering.contains(addr)) {
                QCOMPARE(result.reply, TScanReply::Answered);
                QCOMPARE(result.source, 3);
                QCOMPARE(answer, "answered");
            } else {
                QCOMPARE(result.reply, TScanReply::NoAnswer);
                QCOMPARE(answer, "no answer");
            }
        }
        QVERIFY(!errorFlagSeen);
        QVERIFY(boxes.isEmpty());

        if (first > 0) {
            form.ScanDialog->ButtonSetRange->click();
            QCOMPARE(form.FirstProjector, first);
            QCOMPARE(form.LastProjector, last);
        }
        QVERIFY(sim.Stop());
    }

    // The blocks read, one file changed: the window's compare run finds exactly that one, and the
    // program started with /C3 exits with 1 and says so in its closing line. Nothing is written.
    void compareFindsTheChangedBlock()
    {
        QTemporaryDir simBlocks; // the simulator would keep blocks written to it here
        QTemporaryDir setDir;
        SimulatorProcess sim;
        QString failure;
        QVERIFY2(sim.Start({"--first", "1", "--last", "2", "--blocks", simBlocks.path()}, failure),
                 qPrintable(failure));
        PointProgramAt(sim.Device, 1, 2);
        for (int p : {1, 2})
            for (int s : {3, 93})
                WriteFile(BlockFile::FileName(setDir.path(), p, s),
                          Sim::BlockFile::Format(Sim::Projector(p).Block(s)));
        // Bytes 12 and 13 (line 2) of projector 2, source 93.
        const QString changed = BlockFile::FileName(setDir.path(), 2, 93);
        QByteArray text = ReadAll(changed);
        text.replace(31 + 2 * 3, 5, "FF FF"); // line 1 is 31 bytes with its CR LF
        WriteFile(changed, text);
        const QByteArray block = Sim::Projector(2).Block(93);
        const int differing = (quint8(block[12]) != 0xFF) + (quint8(block[13]) != 0xFF);
        QVERIFY(differing > 0);
        const int firstDifference = quint8(block[12]) != 0xFF ? 12 : 13;

        {
            QStringList boxes;
            TFormMainOptions options = QuietBoxes(boxes);
            options.sendIntervalMs = 10;
            options.blocksIntervalMs = 200;
            TFormMain form(std::move(options));
            form.EditBlockDir->SetPath(setDir.path());
            form.ButtonCompareAll->click();
            QTRY_VERIFY_WITH_TIMEOUT(!form.TimerBlocks->isActive(), RunTimeoutMs);
            QCOMPARE(boxes.size(), 1);
            QVERIFY2(boxes[0].startsWith("Not all blocks are equal to the block files: 3 equal, 1 "
                                         "different."),
                     qPrintable(boxes[0]));
            QVERIFY2(
                boxes[0].contains(
                    QString("Projector 2, source 93: differs: %1, the first is byte %2 (line 2)")
                        .arg(differing == 1 ? "1 byte" : "2 bytes")
                        .arg(firstDifference)),
                qPrintable(boxes[0]));
        }

        {
            const auto settings = OpenSettingsStore();
            settings->setValue("BlockDirVersion3", setDir.path());
        }
        QProcess program;
        program.start(QStringLiteral(QUORVANE_PROGRAM), {"/c3"});
        QVERIFY2(program.waitForStarted(5000), qPrintable(program.errorString()));
        const bool finished = program.waitForFinished(ProgramTimeoutMs);
        if (!finished)
            program.kill();
        QVERIFY2(finished, program.readAllStandardError().constData());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()),
                 "quorvane: compare with set 3.1 finished: not every block of projectors 1..2 "
                 "equal to its block file (3 equal, 1 different)\n");

        // The simulator was written nothing: it keeps no block file.
        QVERIFY(QDir(simBlocks.path()).entryList(QDir::Files).isEmpty());
        QVERIFY(sim.Stop());
    }
};

QTEST_MAIN(TestE2eScanCompare)
#include "test_e2e_scan_compare.moc"
