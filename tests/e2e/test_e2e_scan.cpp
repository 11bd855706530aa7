// The scan of the line end to end: the main window on the real serial port against quorvane-sim on
// a pseudo-terminal with silent addresses and slow answers, and against a line that carries only
// noise. The scan runs with the program's own intervals.

#include "ConfigHome.h"
#include "Desk.h"
#include "DeskSetup.h"
#include "FMain.h"
#include "Line.h"
#include "PseudoTerminal.h"
#include "ScanDialog.h"
#include "SimulatorProcess.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace
{

// Sixteen addresses, the slowest of them given up after about a second each, on a busy machine.
constexpr int ScanTimeoutMs = 60000;

} // namespace

class TestE2eScan : public QObject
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
        QVERIFY(form.Desk->ScanRun());
        bool errorFlagSeen = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout,
                [&] { errorFlagSeen = errorFlagSeen || form.Line->ErrorFlag(); });
        watch.start(10);
        QTRY_VERIFY_WITH_TIMEOUT(!form.Desk->ScanRun(), ScanTimeoutMs);

        QCOMPARE(form.Desk->LastScan().Report.end, TScanReport::End::Complete);
        for (int addr = 1; addr <= 16; ++addr) {
            const TScanResult& result = form.Desk->LastScan().Report.Result(addr);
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

    // The far end of the line sends random bytes at about the line's speed and nothing else: no
    // address is present, and the scan says that the line is noisy.
    void noisyLine()
    {
        constexpr int NoiseEveryMs = 10;
        constexpr int BytesEach = 10; // 960 bytes a second, 9600 baud
        PseudoTerminal line;
        QVERIFY(line.IsOpen());
        PointProgramAt(line.SlavePath(), 1, 6);
        QRandomGenerator random(2);
        QTimer noise;
        connect(&noise, &QTimer::timeout, [&] {
            QByteArray bytes(BytesEach, '\0');
            for (char& byte : bytes)
                byte = char(random.bounded(256));
            line.Write(bytes);
            line.ReadAvailable(); // what the program sent
        });
        noise.start(NoiseEveryMs);

        QStringList boxes;
        TFormMain form(QuietBoxes(boxes));
        form.ScanProjectors1->trigger();
        QVERIFY(form.Desk->ScanRun());
        QTRY_VERIFY_WITH_TIMEOUT(!form.Desk->ScanRun(), ScanTimeoutMs);

        QCOMPARE(form.Desk->LastScan().Report.end, TScanReport::End::Complete);
        QCOMPARE(form.Desk->LastScan().Report.Present(), 0);
        QVERIFY(form.Desk->LastScan().Report.strayBytes > 0);
        QCOMPARE(form.ScanDialog->LabelScanStatus->text(),
                 QString("Scan finished: no projector answered. The line is noisy: %1 bytes came "
                         "that nobody asked for.")
                     .arg(form.Desk->LastScan().Report.strayBytes));
        QVERIFY(!form.ScanDialog->ButtonSetRange->isEnabled());
        QCOMPARE(form.FirstProjector, 1);
        QCOMPARE(form.LastProjector, 6);
        QVERIFY(boxes.isEmpty());
    }
};

QTEST_MAIN(TestE2eScan)
#include "test_e2e_scan.moc"
