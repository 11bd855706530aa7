// The scan of the line as a run of its own: a line over a fake port, the projectors played by the
// test, no window and no widgets. The send ticks and the scan's ticks come from the test, at the
// same rate, as their timers run them.

#include "AnswerBytes.h"
#include "FakeCommPortDriver.h"
#include "Line.h"
#include "ScanRun.h"
#include "UBarco.h"

#include <memory>
#include <QList>
#include <QMap>
#include <QSet>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QTimer>

namespace
{

using AddressSet = QSet<int>;
using SourceMap = QMap<int, int>; // address -> source

QByteArray ReadSourceFrame(int addr)
{
    return UBarco::BuildCommand(UBarco::Byte(addr), UBarco::Cmd::ReadSourceRecord, 0, 0, 0, 0);
}

QByteArray SourceRecord(int addr, int source)
{
    return AnswerBytes::Record(AnswerBytes::Byte(addr), UBarco::Cmd::ReadSourceRecord, 0, 0,
                               AnswerBytes::Byte(source), 0);
}

// A line on port 1 whose send tick is driven by the test, with a scan run on it. The projectors
// at the addresses in `sources` acknowledge "read source" and send their record at once; those
// in `refusing` answer NAK, those in `mute` acknowledge and send nothing more; all others are
// silent.
struct ScannedLine {
    FakeCommPortDriver* port = new FakeCommPortDriver; // owned by the line
    TLine line{port, 50};
    std::unique_ptr<TScanRun> run;
    SourceMap sources;
    AddressSet refusing;
    AddressSet mute;
    QList<TScanReport> ended; // every Ended, in order
    QStringList log;
    qsizetype looked = 0; // frames written that the projectors have looked at

    ScannedLine()
    {
        line.StopSendTick();
        line.ChoosePort(1);
        QObject::connect(&line, &TLine::LogLine, [this](const QString& text) { log.append(text); });
        NewRun();
    }

    void NewRun()
    {
        run = std::make_unique<TScanRun>(line);
        ended.clear();
        QObject::connect(run.get(), &TScanRun::Ended,
                         [this](const TScanReport& report) { ended.append(report); });
    }

    void Start()
    {
        run->Start();
        Answer();
    }

    // A send tick and a scan tick, then the projectors answer what went out.
    void Tick()
    {
        line.TimerSendTimer();
        run->Tick();
        Answer();
    }

    int TickToEnd()
    {
        int ticks = 0;
        for (; run->Running() && ticks < 10000; ++ticks)
            Tick();
        return ticks;
    }

    // Ticks until the scan is in the phase with the address in hand.
    void TickUntil(int addr, TLineScan::Phase phase)
    {
        for (int i = 0; i < 1000 && !(run->State().address == addr && run->State().phase == phase);
             ++i)
            Tick();
        QCOMPARE(run->State().address, addr);
        QCOMPARE(run->State().phase, phase);
    }

    void Answer()
    {
        for (; looked < port->written.size(); ++looked) {
            for (int addr = 1; addr <= TScanReport::AddressCount; ++addr) {
                if (port->written[looked] != ReadSourceFrame(addr))
                    continue;
                if (refusing.contains(addr))
                    port->Receive(QByteArray(1, char(UBarco::Nak)));
                else if (mute.contains(addr))
                    port->Receive(QByteArray(1, char(UBarco::Ack)));
                else if (sources.contains(addr))
                    port->Receive(QByteArray(1, char(UBarco::Ack)) +
                                  SourceRecord(addr, sources[addr]));
            }
        }
    }

    int FramesTo(int addr) const { return int(port->written.count(ReadSourceFrame(addr))); }
};

} // namespace

class TestScanRun : public QObject
{
    Q_OBJECT

private slots:
    void findsWhatEachAddressAnswered_data()
    {
        QTest::addColumn<SourceMap>("sources");
        QTest::addColumn<AddressSet>("refusing");
        QTest::addColumn<AddressSet>("mute");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<int>("highest");

        QTest::newRow("1..6 answer") << SourceMap{{1, 3}, {2, 93}, {3, 3}, {4, 93}, {5, 3}, {6, 93}}
                                     << AddressSet{} << AddressSet{} << 1 << 6;
        QTest::newRow("2 and 16, a gap between")
            << SourceMap{{2, 3}, {16, 93}} << AddressSet{} << AddressSet{} << 2 << 16;
        QTest::newRow("refusing and without record count as there")
            << SourceMap{{5, 3}} << AddressSet{4} << AddressSet{9} << 4 << 9;
        QTest::newRow("nobody there") << SourceMap{} << AddressSet{} << AddressSet{} << 0 << 0;
    }

    void findsWhatEachAddressAnswered()
    {
        QFETCH(SourceMap, sources);
        QFETCH(AddressSet, refusing);
        QFETCH(AddressSet, mute);
        QFETCH(int, lowest);
        QFETCH(int, highest);
        ScannedLine s;
        s.sources = sources;
        s.refusing = refusing;
        s.mute = mute;

        s.Start();
        const int ticks = s.TickToEnd();

        QVERIFY(!s.run->Running());
        QCOMPARE(s.ended.size(), 1);
        const TScanReport& report = s.ended.front();
        QCOMPARE(report.end, TScanReport::End::Complete);
        for (int addr = 1; addr <= TScanReport::AddressCount; ++addr) {
            QCOMPARE(s.FramesTo(addr), 1);
            const TScanResult& result = report.Result(addr);
            const TScanReply expected = sources.contains(addr)    ? TScanReply::Answered
                                        : refusing.contains(addr) ? TScanReply::Refused
                                        : mute.contains(addr)     ? TScanReply::NoRecord
                                                                  : TScanReply::NoAnswer;
            QCOMPARE(result.reply, expected);
            QCOMPARE(result.source, sources.value(addr, 0));
        }
        const int present = int(sources.size() + refusing.size() + mute.size());
        QCOMPARE(report.Present(), present);
        QCOMPARE(report.LowestPresent(), lowest);
        QCOMPARE(report.HighestPresent(), highest);
        QCOMPARE(report.strayBytes, 0);
        QCOMPARE(s.run->Report().Present(), present); // the run keeps its result
        QVERIFY(s.log.contains(
            QStringLiteral("SCAN: finished, %1 of 16 addresses answered").arg(present)));
        // Silent addresses cost their short wait, never the link's time-out; the link is left idle.
        QVERIFY2(ticks <= 16 * (TScanRun::AckWaitTicks + TScanRun::QuietTicks + 1),
                 qPrintable(QString::number(ticks)));
        QVERIFY(s.line.LinkIdle());
        QVERIFY(!s.line.ErrorFlag());
    }

    // However it ends, the run says so once and then does nothing more: ticks ask no address,
    // and it does not start again.
    void endsOnceAndStaysEnded_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<TScanReport::End>("end");
        QTest::addColumn<int>("done");
        QTest::newRow("every address asked") << "complete" << TScanReport::End::Complete << 16;
        QTest::newRow("cancelled while asking 3") << "cancel" << TScanReport::End::Cancelled << 3;
        QTest::newRow("no port chosen") << "no port" << TScanReport::End::PortClosed << 0;
    }

    void endsOnceAndStaysEnded()
    {
        QFETCH(QString, how);
        QFETCH(TScanReport::End, end);
        QFETCH(int, done);
        ScannedLine s;
        s.sources = {{1, 3}, {2, 3}};
        if (how == "no port")
            s.line.ChoosePort(0);
        s.Start();
        if (how == "cancel") {
            s.TickUntil(3, TLineScan::Phase::AwaitAck);
            s.run->Cancel();
            QVERIFY(s.run->Running()); // address 3 still has its wait
        }
        s.TickToEnd();
        QCOMPARE(s.ended.size(), 1);
        QCOMPARE(s.ended.front().end, end);
        QCOMPARE(s.ended.front().Done(), done);

        const qsizetype frames = s.port->written.size();
        s.run->Start();
        for (int i = 0; i < 3 * TScanRun::AckWaitTicks; ++i)
            s.Tick();
        s.run->Cancel();
        QCOMPARE(s.port->written.size(), frames);
        QCOMPARE(s.ended.size(), 1);
        QVERIFY(!s.run->Running());
    }

    // A run dropped while it runs leaves the line to itself, and the next run on the line starts
    // from nothing: neither the last one's findings nor its stray bytes.
    void eachRunStartsAfresh_data()
    {
        QTest::addColumn<bool>("dropWhileRunning");
        QTest::newRow("after a run that ended") << false;
        QTest::newRow("after a run dropped while it ran") << true;
    }

    void eachRunStartsAfresh()
    {
        QFETCH(bool, dropWhileRunning);
        ScannedLine s;
        s.sources = {{1, 3}, {2, 93}};
        s.Start();
        s.TickUntil(3, TLineScan::Phase::Quiet);
        s.port->Receive(QByteArray(5, char(0x41))); // bytes nobody asked for, dropped
        QVERIFY(s.run->Report().strayBytes > 0);
        if (dropWhileRunning) {
            QSignalSpy records(&s.line, &TLine::SourceRecord);
            s.run.reset();
            // The line reads what comes now as an answer of its own.
            s.port->Receive(SourceRecord(7, 93));
            QCOMPARE(records.size(), 1);
        } else {
            s.TickToEnd();
            QCOMPARE(s.ended.size(), 1);
        }

        s.sources = {{5, 3}};
        s.NewRun();
        s.Start();
        s.TickToEnd();
        QCOMPARE(s.ended.size(), 1);
        const TScanReport& report = s.ended.front();
        QCOMPARE(report.end, TScanReport::End::Complete);
        QCOMPARE(report.Present(), 1);
        QCOMPARE(report.Result(1).reply, TScanReply::NoAnswer);
        QCOMPARE(report.Result(5).reply, TScanReply::Answered);
        QCOMPARE(report.strayBytes, 0);
    }
};

QTEST_GUILESS_MAIN(TestScanRun)
#include "test_scanrun.moc"
