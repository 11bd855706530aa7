// The traffic log on its way to the day's log file: what the line calls noise and what a fact, and
// how the digest sums the noise up, in time given by the test.

#include "FakeCommPortDriver.h"
#include "Line.h"
#include "LineLogDigest.h"
#include "UBarco.h"

#include <QTest>

Q_DECLARE_METATYPE(TLogNoise::Kind)
Q_DECLARE_METATYPE(TLogNoise)

namespace
{

using Kind = TLogNoise::Kind;

const QDateTime Start(QDate(2026, 3, 1), QTime(12, 0));

TLogNoise Noise(Kind kind, const QByteArray& bytes)
{
    TLogNoise noise{kind, {}};
    noise.bytes.Add(bytes);
    return noise;
}

// A line on port 1 of a port double, ticked by the test, and what it tells of noise.
struct ToldLine {
    FakeCommPortDriver* port = new FakeCommPortDriver; // owned by the line
    TLine line{port, 50};
    QList<TLogNoise> told; // of each log line since the frame was queued

    // awaiting: a frame is sent whose acknowledgement is awaited.
    explicit ToldLine(bool awaiting)
    {
        line.StopSendTick();
        line.ChoosePort(1);
        if (awaiting)
            line.QueueFrame(UBarco::BuildCommand(1, UBarco::Cmd::KeyAdjust, 0, 0, 0, 0));
        QObject::connect(&line, &TLine::LogLine,
                         [this](const QString&, const TLogNoise& noise) { told.append(noise); });
    }
};

// What a digest wrote, "+seconds line".
struct Written {
    QStringList lines;
    TLineLogDigest digest{[this](const QDateTime& time, const QString& line) {
        lines.append(QStringLiteral("+%1 %2").arg(Start.msecsTo(time) / 1000.0).arg(line));
    }};
};

} // namespace

class TestLineLogDigest : public QObject
{
    Q_OBJECT

private slots:
    // Each line of a data event is a fact or noise; the received line is noise when its event
    // found any.
    void theLineTellsNoiseFromFacts_data()
    {
        QTest::addColumn<bool>("awaiting"); // an acknowledgement
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<QList<Kind>>("kinds"); // of the event's lines, oldest first
        QTest::newRow("an acknowledgement")
            << true << QByteArray("\x06") << QList<Kind>{Kind::None, Kind::None};
        QTest::newRow("a stray byte before it")
            << true << QByteArray("\x41\x06")
            << QList<Kind>{Kind::Received, Kind::Stray, Kind::None};
        QTest::newRow("a record failing its checksum, then a good one")
            << false << QByteArray::fromHex("41 41 41 41 41 41 41 01 4A 11 51 03 A1 51")
            << QList<Kind>{Kind::Received, Kind::BadRecord, Kind::None};
        QTest::newRow("the start of an answer, held")
            << false << QByteArray::fromHex("01 4A") << QList<Kind>{Kind::Held};
        QTest::newRow("more stray bytes than are shown")
            << true << QByteArray(TLine::DetailLinesPerEvent + 3, 'A')
            << QList<Kind>{Kind::Received} + QList<Kind>(TLine::DetailLinesPerEvent, Kind::Stray) +
                   QList<Kind>{Kind::Stray};
    }
    void theLineTellsNoiseFromFacts()
    {
        QFETCH(bool, awaiting);
        QFETCH(QByteArray, chunk);
        QFETCH(QList<Kind>, kinds);
        ToldLine t(awaiting);

        t.port->Receive(chunk);

        QList<Kind> told;
        for (const TLogNoise& noise : t.told)
            told.append(noise.kind);
        QCOMPARE(told, kinds);
    }

    // After a time-out every byte is dropped for a while as a late answer: noise too.
    void aLateAnswerDroppedIsNoise()
    {
        ToldLine t(true);
        for (int tick = 0; tick < TLine::TimeoutResetTicks; ++tick)
            t.line.TimerSendTimer();
        t.told.clear();

        t.port->Receive(QByteArray("\x06"));

        QCOMPARE(t.told.size(), 1);
        QCOMPARE(t.told[0].kind, Kind::LateAnswer);
        QCOMPARE(t.told[0].bytes.first, QByteArray("\x06"));
    }

    // Facts go on at once; the noise of a burst is summed up one second after it began, with the
    // facts between standing where they came.
    void aBurstIsSummedUpOnceASecond()
    {
        Written w;
        w.digest.AddAt(Start, "> 02 00 01 09 00 00 00 00 0A", {});
        w.digest.AddAt(Start.addMSecs(100), "< 41 06", Noise(Kind::Received, {}));
        w.digest.AddAt(Start.addMSecs(100), "< ??? : 41", Noise(Kind::Stray, "\x41"));
        w.digest.AddAt(Start.addMSecs(100), "< ACK", {});
        w.digest.AddAt(Start.addMSecs(600), "CHKS-Error!(86) :41 41 41 41 41 41 41",
                       Noise(Kind::BadRecord, QByteArray(7, 'A')));
        w.digest.AddAt(Start.addMSecs(900), "< late answer dropped: 06",
                       Noise(Kind::LateAnswer, "\x06"));
        w.digest.WriteDueSum(Start.addMSecs(1099));
        QCOMPARE(w.lines.size(), 2);
        w.digest.WriteDueSum(Start.addMSecs(1100));
        w.digest.WriteDueSum(Start.addMSecs(1500));

        QCOMPARE(w.lines,
                 QStringList({"+0 > 02 00 01 09 00 00 00 00 0A", "+0.1 < ACK",
                              "+1.1 NOISE over 1 s: 9 stray bytes: 41 41 41 41 41 41 41 41 ... (1 "
                              "record failing its checksum, 1 byte dropped after a time-out)"}));
    }

    // Noise that goes on is summed up after 1, 2, 4 ... seconds, never more than 64 s apart; after
    // a quiet interval the next sum comes one second after its noise again.
    void longNoiseIsSummedUpLessOften()
    {
        Written w;
        QList<double> sums;
        for (int ms = 0; ms <= 262000; ms += 50) {
            const QDateTime now = Start.addMSecs(ms);
            w.digest.WriteDueSum(now);
            if (ms < 150000 || ms >= 260000)
                w.digest.AddAt(now, "< ??? : 41", Noise(Kind::Stray, "\x41"));
        }
        for (const QString& line : w.lines)
            sums.append(line.section(' ', 0, 0).mid(1).toDouble());
        QCOMPARE(sums, QList<double>({1, 3, 7, 15, 31, 63, 127, 191, 261}));
        QVERIFY2(w.lines[7].contains("NOISE over 64 s: 460 stray bytes"), qPrintable(w.lines[7]));
        QVERIFY2(w.lines[8].contains("NOISE over 1 s: 20 stray bytes"), qPrintable(w.lines[8]));
    }

    // Received lines whose bytes were held go on before the next fact, in their place, and are
    // left out when the bytes turn out to be noise or time out.
    void heldBytesWaitForTheirFate_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<TLogNoise>("noise");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("an answer")
            << "< RECORD: ADPR=01 CMD=4A DAT1=11 DAT2=51 DAT3=03 DAT4=A1" << TLogNoise{}
            << QStringList({"+0 < 01 4A", "+0.5 < 11 51 03 A1 51",
                            "+0.5 < RECORD: ADPR=01 CMD=4A DAT1=11 "
                            "DAT2=51 DAT3=03 DAT4=A1"});
        QTest::newRow("noise") << "CHKS-Error!(5F) :01 4A 11 51 03 A1 00"
                               << Noise(Kind::BadRecord,
                                        QByteArray::fromHex("01 4A 11 51 03 A1 00"))
                               << QStringList({"+1.5 NOISE over 1 s: 7 stray bytes: 01 4A 11 51 03 "
                                               "A1 00 (1 record failing its checksum)"});
        QTest::newRow("a time-out")
            << "TIMEOUT (0):01 4A 11 51 03 A1" << TLogNoise{Kind::HeldTimedOut, {}}
            << QStringList({"+0.5 TIMEOUT (0):01 4A 11 51 03 A1"});
    }
    void heldBytesWaitForTheirFate()
    {
        QFETCH(QString, next);
        QFETCH(TLogNoise, noise);
        QFETCH(QStringList, lines);
        Written w;
        w.digest.AddAt(Start, "< 01 4A", TLogNoise{Kind::Held, {}});
        if (noise.kind == Kind::None) {
            w.digest.AddAt(Start.addMSecs(500), "< 11 51 03 A1 51", TLogNoise{});
        } else if (noise.IsNoise()) {
            w.digest.AddAt(Start.addMSecs(500), "< 11 51 03 A1 00", TLogNoise{Kind::Received, {}});
        }
        w.digest.AddAt(Start.addMSecs(500), next, noise);
        w.digest.Flush(Start.addMSecs(1500));
        QCOMPARE(w.lines, lines);
    }

    void flushWritesTheSumNotYetDue()
    {
        Written w;
        w.digest.AddAt(Start, "< ??? : 41", Noise(Kind::Stray, "\x41"));
        w.digest.Flush(Start.addMSecs(200));
        w.digest.Flush(Start.addMSecs(300));
        QCOMPARE(w.lines, QStringList{"+0.2 NOISE over 1 s: 1 stray byte: 41"});
    }
};

QTEST_GUILESS_MAIN(TestLineLogDigest)
#include "test_linelogdigest.moc"
