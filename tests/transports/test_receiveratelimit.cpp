// How much of a network server's bytes is handed on: a line's pace always, bursts up to the
// allowance, what comes beyond it dropped, and a flood once the allowance has run short for the
// flood time without filling up again.

#include "ReceiveRateLimit.h"

#include <QTest>

namespace
{

constexpr qint64 FloodMs = 3000;

// `count` pieces of `bytes` bytes, one every `everyMs` from startMs on.
struct Arrivals {
    qint64 bytes;
    int count;
    qint64 everyMs;
    qint64 startMs;
};

} // namespace

Q_DECLARE_METATYPE(QList<Arrivals>)

class TestReceiveRateLimit : public QObject
{
    Q_OBJECT

private slots:
    void handedOnAndDropped_data()
    {
        QTest::addColumn<QList<Arrivals>>("arrivals");
        QTest::addColumn<qint64>("handedOn");
        QTest::addColumn<qint64>("dropped");
        QTest::addColumn<bool>("flood");

        QTest::newRow("a 9600-baud line's pace for ten minutes")
            << QList<Arrivals>{{96, 6000, 100, 0}} << qint64(576000) << qint64(0) << false;
        QTest::newRow("the whole allowance at once")
            << QList<Arrivals>{{2048, 1, 0, 0}} << qint64(2048) << qint64(0) << false;
        QTest::newRow("beyond the allowance, dropped")
            << QList<Arrivals>{{4096, 1, 0, 0}} << qint64(2048) << qint64(2048) << false;
        QTest::newRow("four times the line's pace after a burst")
            << QList<Arrivals>{{2048, 1, 0, 0}, {384, 600, 100, 1000}} << qint64(2048 + 600 * 384)
            << qint64(0) << false;
        QTest::newRow("bursts with quiet between that fills the allowance")
            << QList<Arrivals>{{4096, 1, 0, 0}, {4096, 1, 0, 1000}, {4096, 1, 0, 2000}}
            << qint64(3 * 2048) << qint64(3 * 2048) << false;
        // Every 25 ms the allowance grows by 96 bytes.
        QTest::newRow("a flood for just under the flood time")
            << QList<Arrivals>{{4096, 120, 25, 0}} << qint64(2048 + 119 * 96)
            << qint64(120 * 4096 - 2048 - 119 * 96) << false;
        QTest::newRow("a flood for the flood time")
            << QList<Arrivals>{{4096, 121, 25, 0}} << qint64(2048 + 120 * 96)
            << qint64(121 * 4096 - 2048 - 120 * 96) << true;
    }
    void handedOnAndDropped()
    {
        QFETCH(QList<Arrivals>, arrivals);
        QFETCH(qint64, handedOn);
        QFETCH(qint64, dropped);
        QFETCH(bool, flood);

        ReceiveRateLimit limit(FloodMs);
        qint64 handed = 0;
        qint64 drops = 0;
        for (const Arrivals& a : arrivals) {
            for (int i = 0; i < a.count; ++i) {
                const qint64 taken = limit.Take(a.bytes, a.startMs + i * a.everyMs);
                handed += taken;
                drops += a.bytes - taken;
            }
        }
        QCOMPARE(handed, handedOn);
        QCOMPARE(drops, dropped);
        QCOMPARE(limit.Flooding(), flood);
    }

    void resetGivesTheWholeAllowanceAgain()
    {
        ReceiveRateLimit limit(FloodMs);
        QCOMPARE(limit.Take(4096, 0), qint64(2048));
        limit.Reset();
        QCOMPARE(limit.Take(4096, 0), qint64(2048));
    }
};

QTEST_GUILESS_MAIN(TestReceiveRateLimit)
#include "test_receiveratelimit.moc"
