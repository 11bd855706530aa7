// The scan of the line through the real window and its dialog: menu "Tools", "Scan projectors..."
// over scripted projectors, with the scan's ticks and the send ticks driven by the test at the
// same rate, as their timers run them.

#include "BlockWindow.h"
#include "ConfigHome.h"
#include "Desk.h"
#include "ScanDialog.h"
#include "UBarco.h"
#include "UTools.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace
{

using AddressSet = QSet<int>;

QByteArray ReadSourceFrame(int addr)
{
    return UBarco::BuildCommand(UBarco::Byte(addr), UBarco::Cmd::ReadSourceRecord, 0, 0, 0, 0);
}

AddressSet Range(int first, int last)
{
    AddressSet set;
    for (int addr = first; addr <= last; ++addr)
        set.insert(addr);
    return set;
}

const QString BlockProgramRefused =
    "A block program can not start while the projectors are scanned. Start it when the scan has "
    "ended.";

// A window on scripted projectors whose scan ticks come from the test.
struct ScanWindow : BlockWindow {
    bool errorFlagSeen = false; // ErrorFlag was set after some tick

    ScanWindow() { form.TimerScan->setInterval(24 * 3600 * 1000); }

    TScanDialog* Dialog() const { return form.ScanDialog; }
    QString Answer(int addr) const
    {
        return Dialog()->TableScan->item(addr - 1, TScanDialog::ColumnAnswer)->text();
    }
    QString Source(int addr) const
    {
        return Dialog()->TableScan->item(addr - 1, TScanDialog::ColumnSource)->text();
    }
    // The phase of the scan that runs; Off while none does.
    TLineScan::Phase Phase() const
    {
        return form.Desk->ScanRun() ? form.Desk->ScanRun()->State().phase : TLineScan::Phase::Off;
    }
    bool Asking(int addr) const
    {
        return Phase() == TLineScan::Phase::AwaitAck &&
               form.Desk->ScanRun()->State().address == addr;
    }
    int FramesTo(int addr) const { return int(line->written.count(ReadSourceFrame(addr))); }
    bool Logged(const QString& text) const { return LineView::Lines(form.MemoLog).contains(text); }

    // A send tick and a scan tick, as their timers of the same period run them, then the line
    // settles.
    void ScanTick()
    {
        form.Line->TimerSendTimer();
        form.TimerScanTimer();
        Settle();
        errorFlagSeen = errorFlagSeen || form.Line->ErrorFlag();
    }
    // Ticks until the scan has ended; the number of ticks taken.
    int ScanToEnd()
    {
        int ticks = 0;
        while (form.Desk->ScanRun() && ticks < 10000) {
            ScanTick();
            ++ticks;
        }
        return ticks;
    }
    void OpenAndScan()
    {
        form.ScanProjectors1->trigger();
        Settle();
    }
    // Ticks until the scan waits for the acknowledgement of the address.
    void TickUntilAsking(int addr)
    {
        for (int i = 0; i < 1000 && !Asking(addr); ++i)
            ScanTick();
        QVERIFY(Asking(addr));
    }
    // Ticks until the scan has given the silent address up and waits in its quiet time.
    void TickUntilQuietAfter(int addr)
    {
        TickUntilAsking(addr);
        for (int i = 0; i < TScanRun::AckWaitTicks; ++i)
            ScanTick();
        QCOMPARE(Phase(), TLineScan::Phase::Quiet);
    }
};

} // namespace

class TestScan : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;

private slots:
    void reportsEveryAddressAndSetsTheRange_data()
    {
        QTest::addColumn<AddressSet>("silent");
        QTest::addColumn<AddressSet>("mute");
        QTest::addColumn<AddressSet>("refusing");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<int>("highest");

        QTest::newRow("all sixteen answer")
            << AddressSet{} << AddressSet{} << AddressSet{} << 1 << 16;
        QTest::newRow("1..6 with a gap at 3")
            << (Range(7, 16) + AddressSet{3}) << AddressSet{} << AddressSet{} << 1 << 6;
        QTest::newRow("only 16") << Range(1, 15) << AddressSet{} << AddressSet{} << 16 << 16;
        QTest::newRow("one without record, one refusing")
            << (Range(1, 2) + Range(9, 16)) << AddressSet{3} << AddressSet{8} << 3 << 8;
        QTest::newRow("none answers") << Range(1, 16) << AddressSet{} << AddressSet{} << 0 << 0;
    }

    void reportsEveryAddressAndSetsTheRange()
    {
        QFETCH(AddressSet, silent);
        QFETCH(AddressSet, mute);
        QFETCH(AddressSet, refusing);
        QFETCH(int, lowest);
        QFETCH(int, highest);
        ScanWindow w;
        w.line->silentProjectors = silent;
        w.line->muteSourceRecords = mute;
        w.line->refusingProjectors = refusing;
        for (int addr = 1; addr <= 16; ++addr)
            w.line->SetSource(addr, addr % 2 ? 3 : 93);
        w.form.SetFirstProjector(2);
        w.form.SetLastProjector(3);

        w.OpenAndScan();
        QVERIFY(w.Dialog() && w.Dialog()->isVisible());
        QVERIFY(!w.Dialog()->ButtonScanAgain->isEnabled());
        const int ticks = w.ScanToEnd();

        int present = 0;
        for (int addr = 1; addr <= 16; ++addr) {
            QCOMPARE(w.FramesTo(addr), 1); // asked once, through the send queue
            QVERIFY(w.Logged("ADD: " + UTools::BytesToHexLine(ReadSourceFrame(addr))));
            if (silent.contains(addr)) {
                QCOMPARE(w.Answer(addr), "no answer");
            } else if (refusing.contains(addr)) {
                QCOMPARE(w.Answer(addr), "refused (NAK)");
            } else if (mute.contains(addr)) {
                QCOMPARE(w.Answer(addr), "no source record");
            } else {
                QCOMPARE(w.Answer(addr), "answered");
                QCOMPARE(w.Source(addr), QString::number(addr % 2 ? 3 : 93));
            }
            present += !silent.contains(addr);
        }
        // A silent address costs its short wait and the quiet time, never the link's time-out.
        QVERIFY2(ticks <= 16 * (TScanRun::AckWaitTicks + TScanRun::QuietTicks + 1),
                 qPrintable(QString::number(ticks)));
        QVERIFY(!w.errorFlagSeen);
        QCOMPARE(w.form.Line->AwaitedAnswers(), 0);
        QVERIFY(w.form.Line->HeldBytes().isEmpty());
        QCOMPARE(w.Dialog()->ProgressBarScan->value(), 16);
        QCOMPARE(w.Dialog()->LabelScanStatus->text(),
                 present ? QString("Scan finished: %1 of 16 addresses answered.").arg(present)
                         : QString("Scan finished: no projector answered."));
        QVERIFY(w.Dialog()->ButtonScanAgain->isEnabled());
        QVERIFY(!w.Dialog()->ButtonCancelScan->isEnabled());

        // The range button takes the lowest and highest address that answered.
        QCOMPARE(w.Dialog()->ButtonSetRange->isEnabled(), lowest > 0);
        QTest::mouseClick(w.Dialog()->ButtonSetRange, Qt::LeftButton);
        QCOMPARE(w.form.FirstProjector, lowest ? lowest : 2);
        QCOMPARE(w.form.LastProjector, highest ? highest : 3);
        QCOMPARE(w.form.ComboBoxFirstVPR->currentIndex(), w.form.FirstProjector - 1);
        QCOMPARE(w.form.ComboBoxLastVPR->currentIndex(), w.form.LastProjector - 1);
    }

    // ErrorFlag comes out of a scan as it went in, also when the link set it meanwhile.
    void leavesErrorFlagAsFound_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("strayByte");
        QTest::newRow("clear") << false << false;
        QTest::newRow("set") << true << false;
        QTest::newRow("clear, a stray byte sets it meanwhile") << false << true;
    }

    void leavesErrorFlagAsFound()
    {
        QFETCH(bool, flag);
        QFETCH(bool, strayByte);
        ScanWindow w;
        w.line->silentProjectors = Range(2, 16);
        w.form.Line->SetErrorFlag(flag);
        w.OpenAndScan();
        w.TickUntilAsking(2);
        if (strayByte) {
            w.line->Receive(QByteArray(1, 0x41)); // "< ??? : 41" sets the flag
            QVERIFY(w.form.Line->ErrorFlag());
        }
        w.ScanToEnd();
        QCOMPARE(w.form.Line->ErrorFlag(), flag);
        QCOMPARE(w.form.CheckBoxErrorFlag->isChecked(), flag);
    }

    // A late answer of an address given up on is dropped, and the next address is asked only
    // after the line has been quiet again.
    void lateAnswerIsNotTakenForTheNextAddress()
    {
        ScanWindow w;
        w.line->silentProjectors = Range(1, 16);
        w.OpenAndScan();
        for (int i = 0; i < TScanRun::AckWaitTicks; ++i)
            w.ScanTick();
        QCOMPARE(w.Phase(), TLineScan::Phase::Quiet);
        QCOMPARE(w.Answer(1), "no answer");

        for (int i = 0; i < 3 * TScanRun::QuietTicks; ++i) {
            w.ScanTick();
            // Projector 1 answers late, again and again: address 2 is not asked meanwhile.
            w.line->Receive(QByteArray(1, 0x06) + AnswerBytes::Record(1, 0x4A, 0, 0, 3, 0));
        }
        QCOMPARE(w.FramesTo(2), 0);
        QVERIFY(w.Logged("SCAN: late answer dropped"));
        QVERIFY(w.form.Line->HeldBytes().isEmpty());
        QCOMPARE(w.form.ReportedSource, 0);

        for (int i = 0; i < TScanRun::QuietTicks; ++i)
            w.ScanTick();
        QCOMPARE(w.FramesTo(2), 1);
        QCOMPARE(w.Answer(1), "no answer");
    }

    // Only the source record of the address asked counts as its answer: an acknowledgement
    // followed by another address's record was that address's, late, and the address is asked
    // again, once.
    void recordOfAnotherAddressIsNotTaken_data()
    {
        QTest::addColumn<int>("lateAnswers");
        QTest::addColumn<QString>("answer");
        QTest::newRow("once: asked again") << 1 << "no answer";
        QTest::newRow("again and again") << 2 << "no source record";
    }

    void recordOfAnotherAddressIsNotTaken()
    {
        QFETCH(int, lateAnswers);
        QFETCH(QString, answer);
        ScanWindow w;
        w.line->silentProjectors = Range(1, 16);
        w.OpenAndScan();
        for (int i = 0; i < lateAnswers; ++i) {
            w.TickUntilAsking(1);
            w.line->Receive(QByteArray(1, 0x06) + AnswerBytes::Record(9, 0x4A, 0, 0, 93, 0));
            w.ScanTick();
        }
        w.ScanToEnd();
        QCOMPARE(w.FramesTo(1), 2);
        QCOMPARE(w.Answer(1), answer);
        QCOMPARE(w.Source(1), QString());
        QCOMPARE(w.Answer(9), "no answer");
        QVERIFY(!w.errorFlagSeen);
    }

    // An answer begun but not completed in time is dropped, so that the link does not run into
    // its time-out over it later.
    void incompleteRecordIsDropped()
    {
        ScanWindow w;
        w.line->silentProjectors = Range(2, 16);
        w.line->muteSourceRecords = {1};
        w.OpenAndScan();
        w.line->Receive(AnswerBytes::Record(1, 0x4A, 0, 0, 3, 0).left(3));
        w.ScanToEnd();
        QCOMPARE(w.Answer(1), "no source record");
        QVERIFY(w.form.Line->HeldBytes().isEmpty());
        for (int i = 0; i < 2 * TLine::TimeoutResetTicks; ++i)
            w.form.Line->TimerSendTimer();
        QVERIFY(!w.errorFlagSeen);
        QVERIFY(!w.form.Line->ErrorFlag());
    }

    // A frame of the operator queued during the scan goes out, and its answer is the link's.
    void operatorFrameDuringTheScanIsAnswered()
    {
        ScanWindow w;
        w.line->silentProjectors = Range(2, 16);
        w.line->SetSource(1, 93);
        w.OpenAndScan();
        w.TickUntilQuietAfter(2);
        w.form.SetReportedSource(0);
        w.form.SetCurrentProjector(1);
        w.form.ButtonRCUClick(w.form.ButtonReadSource);
        w.ScanTick();
        QCOMPARE(w.form.ReportedSource, 93);
        QVERIFY(!w.Logged("SCAN: late answer dropped"));
        w.ScanToEnd();
        QVERIFY(!w.errorFlagSeen);
    }

    // The record or block that answers a frame of the operator comes in a later chunk than its
    // acknowledgement, some ticks later: it is the link's, whatever phase the scan is in. The
    // frame goes out in the scan's quiet time, or waits in the queue while the scan asks.
    void operatorAnswerInALaterChunkIsTheLinks_data()
    {
        QTest::addColumn<bool>("block");       // Read Block, else Read Source
        QTest::addColumn<int>("ticks");        // between the acknowledgement and the rest
        QTest::addColumn<bool>("whileAsking"); // clicked while the scan awaits its answer
        QTest::newRow("Read Source, the next tick") << false << 1 << false;
        QTest::newRow("Read Source, after the quiet time")
            << false << 2 * TScanRun::QuietTicks << false;
        QTest::newRow("Read Block, the next tick") << true << 1 << false;
        QTest::newRow("Read Block, after the quiet time")
            << true << 2 * TScanRun::QuietTicks << false;
        QTest::newRow("Read Block while the scan asks, after the quiet time")
            << true << 2 * TScanRun::QuietTicks << true;
    }

    void operatorAnswerInALaterChunkIsTheLinks()
    {
        QFETCH(bool, block);
        QFETCH(int, ticks);
        QFETCH(bool, whileAsking);
        ScanWindow w;
        w.line->silentProjectors = Range(2, 16);
        w.line->SetSource(1, 93);
        w.line->blocks[{1, 93}] = ScriptedLine::Block(5);
        w.OpenAndScan();
        if (whileAsking)
            w.TickUntilAsking(2);
        else
            w.TickUntilQuietAfter(2);
        w.form.SetReportedSource(0);
        w.form.SetCurrentProjector(1);
        w.line->splitAfterAcknowledgement = true;

        w.form.ButtonRCUClick(block ? w.form.ButtonReadBlock : w.form.ButtonReadSource);
        // Ticks until the frame has gone out behind the scan's question and been answered.
        for (int i = 0; i < 100 && !w.line->HasAnswers(); ++i) {
            w.form.Line->TimerSendTimer();
            w.form.TimerScanTimer();
        }
        w.line->Deliver(); // the acknowledgement alone
        QCOMPARE(w.form.Line->AwaitedAnswers(), 0);
        for (int i = 0; i < ticks; ++i) {
            w.form.Line->TimerSendTimer();
            w.form.TimerScanTimer();
        }
        QVERIFY(w.line->HasAnswers());
        w.line->Deliver();
        if (block)
            QVERIFY(w.form.BlockReceived);
        else
            QCOMPARE(w.form.ReportedSource, 93);
        QVERIFY(!w.Logged("SCAN: late answer dropped"));

        w.ScanToEnd();
        QCOMPARE(w.Answer(3), "no answer");
        QCOMPARE(w.FramesTo(3), 1);
        QVERIFY(!w.form.Line->ErrorFlag());
    }

    // The operator's part in ErrorFlag stands after the scan: the operator changed it, or a frame
    // of the operator timed out during the scan.
    void keepsTheOperatorsErrorFlag_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        QTest::newRow("the operator's frame times out") << "time-out" << false << true;
        QTest::newRow("the operator ticks the box") << "tick" << false << true;
        QTest::newRow("the operator clears the box") << "clear" << true << false;
    }

    void keepsTheOperatorsErrorFlag()
    {
        QFETCH(QString, action);
        QFETCH(bool, before);
        QFETCH(bool, after);
        ScanWindow w;
        w.line->silentProjectors = Range(1, 16);
        w.form.Line->SetErrorFlag(before);
        w.OpenAndScan();
        w.TickUntilAsking(2);
        if (action == "time-out") {
            w.form.SetCurrentProjector(5);
            w.form.ButtonRCUClick(w.form.ButtonReadSource);
        } else {
            w.form.CheckBoxErrorFlag->click();
        }
        w.ScanToEnd();
        QCOMPARE(w.form.Desk->LastScan().Report.end, TScanReport::End::Complete);
        QCOMPARE(w.Logged("TIMEOUT (answers):1"), action == "time-out");
        QCOMPARE(w.form.Line->ErrorFlag(), after);
        QCOMPARE(w.form.CheckBoxErrorFlag->isChecked(), after);
    }

    // A line that delivers random bytes: no address is taken for present on noise, and the
    // result says that the line is noisy. Projectors that answer between the noise are found.
    void noiseIsNoProjector_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("onlyBetweenQuestions"); // noise only in the quiet time
        QTest::addColumn<AddressSet>("present");
        QTest::newRow("noise all the time, seed 1") << 1u << false << AddressSet{};
        QTest::newRow("noise all the time, seed 2") << 2u << false << AddressSet{};
        QTest::newRow("noise all the time, seed 3") << 3u << false << AddressSet{};
        QTest::newRow("noise between the questions, 1..3 present") << 4u << true << Range(1, 3);
    }

    void noiseIsNoProjector()
    {
        QFETCH(quint32, seed);
        QFETCH(bool, onlyBetweenQuestions);
        QFETCH(AddressSet, present);
        constexpr int BytesPerTick = 48; // 9600 baud for 50 ms
        QRandomGenerator random(seed);
        ScanWindow w;
        w.line->silentProjectors = Range(1, 16) - present;
        w.OpenAndScan();
        int ticks = 0;
        while (w.form.Desk->ScanRun() && ticks < 10000) {
            w.ScanTick();
            ++ticks;
            if (onlyBetweenQuestions && w.Phase() != TLineScan::Phase::Quiet)
                continue;
            QByteArray noise(BytesPerTick, '\0');
            for (char& byte : noise)
                byte = char(random.bounded(256));
            w.line->Receive(noise);
        }

        int noisy = 0;
        for (int addr = 1; addr <= 16; ++addr) {
            if (present.contains(addr)) {
                QCOMPARE(w.Answer(addr), "answered");
                continue;
            }
            QVERIFY2(w.Answer(addr) == "no answer" || w.Answer(addr) == "unclear (noise)",
                     qPrintable(w.Answer(addr)));
            noisy += w.Answer(addr) == "unclear (noise)";
        }
        QCOMPARE(w.form.Desk->LastScan().Report.Present(), int(present.size()));
        QCOMPARE(noisy > 0, !onlyBetweenQuestions);
        QVERIFY(w.form.Desk->LastScan().Report.strayBytes > 0);
        const QString noise = QString(" The line is noisy: %1 bytes came that nobody asked for.")
                                  .arg(w.form.Desk->LastScan().Report.strayBytes);
        QCOMPARE(w.Dialog()->LabelScanStatus->text(),
                 present.isEmpty() ? "Scan finished: no projector answered." + noise
                                   : "Scan finished: 3 of 16 addresses answered." + noise);
        QCOMPARE(w.Dialog()->ButtonSetRange->isEnabled(), !present.isEmpty());
        // Bytes that keep coming hold no address up beyond its wait and the quiet time's limit.
        QVERIFY2(ticks <= 16 * (TScanRun::AckWaitTicks + TScanRun::QuietLimitTicks + 1),
                 qPrintable(QString::number(ticks)));
        QVERIFY(!w.form.Line->ErrorFlag());
    }

    void cancelEndsAfterTheAddressInHand_data()
    {
        QTest::addColumn<bool>("byClosing");
        QTest::newRow("Cancel") << false;
        QTest::newRow("closing the dialog") << true;
    }

    void cancelEndsAfterTheAddressInHand()
    {
        QFETCH(bool, byClosing);
        ScanWindow w;
        w.line->silentProjectors = Range(3, 16);
        w.OpenAndScan();
        w.TickUntilAsking(3);
        if (byClosing)
            w.Dialog()->close();
        else
            QTest::mouseClick(w.Dialog()->ButtonCancelScan, Qt::LeftButton);
        QVERIFY(w.form.Desk->ScanRun()); // address 3 still has its wait and the quiet time
        w.ScanToEnd();
        QCOMPARE(w.Answer(3), "no answer");
        QCOMPARE(w.FramesTo(4), 0);
        QCOMPARE(w.Answer(4), QString());
        QCOMPARE(w.form.Line->AwaitedAnswers(), 0);
        QCOMPARE(w.Dialog()->LabelScanStatus->text(),
                 "Scan cancelled: 3 addresses asked, 2 answered.");
        QVERIFY(w.Logged("SCAN: cancelled after 3 addresses, 2 answered"));
    }

    void stopsWhenThePortIsNotOpen()
    {
        ScanWindow w;
        w.form.SetComPortIndex(0);
        w.OpenAndScan();
        QVERIFY(!w.form.Desk->ScanRun());
        QCOMPARE(w.form.Desk->LastScan().Report.end, TScanReport::End::PortClosed);
        QVERIFY(w.Logged(">* " + UTools::BytesToHexLine(ReadSourceFrame(1))));
        QCOMPARE(w.Answer(1), QString());
        QVERIFY(
            w.Dialog()->LabelScanStatus->text().startsWith("Scan stopped: the port is not open."));
    }

    // A status of two lines in the open dialog leaves the table whole: address 16 shows in full.
    void longStatusLeavesTheLastAddressInView()
    {
        ScanWindow w;
        w.line->silentProjectors = Range(1, 16);
        w.OpenAndScan();
        w.ScanToEnd();
        QVERIFY(QTest::qWaitForWindowExposed(w.Dialog()));
        w.line->openSucceeds = false;
        w.line->PullOut("the adapter was pulled out");
        w.Dialog()->ButtonScanAgain->click();
        QCOMPARE(w.form.Desk->LastScan().Report.end, TScanReport::End::PortClosed);
        QApplication::processEvents();
        const QLabel* status = w.Dialog()->LabelScanStatus;
        QVERIFY2(status->heightForWidth(status->width()) > 1.5 * status->fontMetrics().height(),
                 "the status takes one line only: the test shows nothing");
        QVERIFY(status->height() >= status->heightForWidth(status->width()));
        const QTableWidget* table = w.Dialog()->TableScan;
        const QRect lastRow = table->visualItemRect(table->item(15, TScanDialog::ColumnAddress));
        QVERIFY2(lastRow.bottom() < table->viewport()->height(),
                 qPrintable(QString("row 16 ends at %1 of %2")
                                .arg(lastRow.bottom())
                                .arg(table->viewport()->height())));
    }

    // Opened again, the dialog shows the last scan's result; "Scan again" asks the line anew.
    void reopeningShowsTheLastResult()
    {
        ScanWindow w;
        w.line->silentProjectors = Range(2, 16);
        w.OpenAndScan();
        w.ScanToEnd();
        w.Dialog()->close();
        const qsizetype framesBefore = w.line->written.size();

        w.OpenAndScan();
        QVERIFY(w.Dialog()->isVisible());
        QVERIFY(!w.form.Desk->ScanRun());
        QCOMPARE(w.line->written.size(), framesBefore);
        QCOMPARE(w.Answer(1), QString("answered"));
        QCOMPARE(w.Answer(16), QString("no answer"));

        QVERIFY(QTest::qWaitForWindowActive(w.Dialog()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier); // "Scan &again"
        QTRY_VERIFY_WITH_TIMEOUT(w.form.Desk->ScanRun(), 2000);
        QCOMPARE(w.Answer(16), QString());
        w.ScanToEnd();
        QCOMPARE(w.FramesTo(1), 2);
    }

    // A port that takes time to open (a network serial server connecting) holds the question in
    // the queue; the wait for the acknowledgement starts when it went out.
    void waitsForAPortThatOpensLater_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::newRow("opens") << true;
        QTest::newRow("fails to open") << false;
    }

    void waitsForAPortThatOpensLater()
    {
        QFETCH(bool, opens);
        ScanWindow w;
        w.line->silentProjectors = Range(2, 16);
        w.line->opensLater = true;
        w.OpenAndScan();
        for (int i = 0; i < 2 * TScanRun::AckWaitTicks; ++i)
            w.ScanTick();
        QVERIFY(w.form.Desk->ScanRun());
        QCOMPARE(w.FramesTo(1), 0);
        QCOMPARE(w.Answer(1), "asking...");

        w.line->EndOpening(opens);
        w.ScanToEnd();
        QCOMPARE(w.form.Desk->LastScan().Report.end,
                 opens ? TScanReport::End::Complete : TScanReport::End::PortClosed);
        QCOMPARE(w.FramesTo(1), opens ? 1 : 0);
        QCOMPARE(w.Answer(1), opens ? "answered" : "");
    }

    void notAlongsideABlockProgram_data()
    {
        QTest::addColumn<QString>("start");
        QTest::newRow("Read all sources") << "read";
        QTest::newRow("Write all sources") << "write";
        QTest::newRow("fast setup 3.1") << "v3";
        QTest::newRow("fast setup 2.32") << "v2";
    }

    // A block program does not start while a scan runs, and a scan does not start while a block
    // program runs.
    void notAlongsideABlockProgram()
    {
        QFETCH(QString, start);
        ScanWindow w;
        QTemporaryDir blocks; // a block program needs a directory
        for (TBrowseEdit* field : {w.form.EditBlockDir, w.form.EditPath31, w.form.EditPath232})
            field->SetPath(blocks.path());
        w.line->silentProjectors = Range(1, 16);
        w.OpenAndScan();
        const QStringList fastLog = w.FastLogLines();
        const QString blockDir = w.form.EditBlockDir->Path();
        QPushButton* button = start == "read"    ? w.form.ButtonReadAll
                              : start == "write" ? w.form.ButtonWriteAll
                              : start == "v3"    ? w.form.ButtonV3
                                                 : w.form.ButtonV2;
        button->click();
        QVERIFY(!w.form.TimerBlocks->isActive());
        QCOMPARE(w.BoxTexts(), QStringList{BlockProgramRefused});
        QCOMPARE(w.FastLogLines(), fastLog);
        QCOMPARE(w.form.EditBlockDir->Path(), blockDir);
        QVERIFY(w.questions.isEmpty());

        // Once the scan has ended the program starts, and the scan does not start alongside it.
        w.ScanToEnd();
        w.boxes.clear();
        button->click();
        QVERIFY(w.form.TimerBlocks->isActive());
        const int framesBefore = int(w.line->written.size());
        w.Dialog()->ButtonScanAgain->click();
        w.form.ScanProjectors1->trigger(); // shows the last result, scans nothing
        QVERIFY(!w.form.Desk->ScanRun());
        QCOMPARE(w.line->written.size(), framesBefore);
        QCOMPARE(w.BoxTexts(),
                 QStringList{"The projectors can not be scanned while a block program runs. "
                             "Scan them when it has ended."});
    }
};

QTEST_MAIN(TestScan)
#include "test_scan.moc"
