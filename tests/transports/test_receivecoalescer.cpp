// Received bytes gathered into chunks: a full chunk goes out at once, the rest when the wait that
// its first byte started is over; every byte once and in order.

#include "ReceiveCoalescer.h"
#include "ReceivedChunks.h"

#include <QSignalSpy>
#include <QTest>

namespace
{

// Bytes 0, 1, 2, ... so that a lost, doubled or swapped byte shows.
QByteArray Counting(qsizetype size, qsizetype from = 0)
{
    QByteArray bytes(size, '\0');
    // Steps of 7 pass through all 256 byte values before repeating, as 7 and 256 share no factor.
    // The second argument continues the pattern: Counting(3, 100) starts at 700 mod 256 = 188.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((from + i) * 7);
    return bytes;
}

// One entry per emitted signal, in order, so an empty chunk would show up as a 0 rather than
// vanish.
QList<qsizetype> Sizes(const QSignalSpy& chunks)
{
    QList<qsizetype> sizes;
    for (const QList<QVariant>& chunk : chunks)
        sizes.append(chunk.at(0).toByteArray().size());
    return sizes;
}

} // namespace

// Each test feeds a fresh coalescer and records its Chunk signal in a spy. Sizes show where the
// stream was cut, contents show that nothing was lost or moved.
class TestReceiveCoalescer : public QObject
{
    Q_OBJECT
private slots:
    void chunksOfABurst_data()
    {
        QTest::addColumn<QList<qsizetype>>("pieces");
        QTest::addColumn<QList<qsizetype>>("atOnce");
        QTest::addColumn<qsizetype>("afterTheWait");

        QTest::newRow("one byte") << QList<qsizetype>{1} << QList<qsizetype>{} << qsizetype(1);
        QTest::newRow("a block answer in 62 pieces of 4")
            << QList<qsizetype>(62, 4) << QList<qsizetype>{} << qsizetype(248);
        QTest::newRow("exactly a full chunk")
            << QList<qsizetype>{2048} << QList<qsizetype>{2048} << qsizetype(0);
        // 2047 + 3 = 2050: the second piece completes a chunk of 2048 and is itself cut, leaving 2
        // bytes to wait.
        QTest::newRow("a full chunk made of two pieces")
            << QList<qsizetype>{2047, 3} << QList<qsizetype>{2048} << qsizetype(2);
        // 5000 - 2 * 2048 = 904, so a single Add must be able to emit more than one chunk.
        QTest::newRow("5000 bytes at once")
            << QList<qsizetype>{5000} << QList<qsizetype>{2048, 2048} << qsizetype(904);
    }
    void chunksOfABurst()
    {
        QFETCH(QList<qsizetype>, pieces);
        QFETCH(QList<qsizetype>, atOnce);
        QFETCH(qsizetype, afterTheWait);
        ReceiveCoalescer coalescer;
        QSignalSpy chunks(&coalescer, &ReceiveCoalescer::Chunk);

        QByteArray sent;
        for (const qsizetype size : pieces) {
            // Starting at sent.size() makes the pattern run on across pieces, so swapped pieces
            // would differ from the whole.
            const QByteArray piece = Counting(size, sent.size());
            coalescer.Add(piece);
            sent += piece;
        }
        // The event loop has not run since the first Add, so no timer can have fired: these chunks
        // came out of the Add calls themselves.
        QCOMPARE(Sizes(chunks), atOnce);
        // Rows that leave nothing over skip the wait, which would otherwise run its full five
        // seconds and fail.
        if (afterTheWait > 0) {
            QVERIFY(chunks.wait(5000));
            QCOMPARE(Sizes(chunks), atOnce + QList<qsizetype>{afterTheWait});
        }
        QCOMPARE(Concatenated(chunks), sent);
    }

    void flushHandsOutAtOnceAndDiscardForgets()
    {
        ReceiveCoalescer coalescer;
        QSignalSpy chunks(&coalescer, &ReceiveCoalescer::Chunk);
        coalescer.Add(Counting(10));
        coalescer.Flush();
        QCOMPARE(Sizes(chunks), QList<qsizetype>{10});
        coalescer.Flush(); // nothing held: no empty chunk
        QCOMPARE(chunks.count(), 1);

        coalescer.Add(Counting(5));
        coalescer.Discard();
        // The new bytes start at another point of the pattern than the five discarded ones, so any
        // leftover would show in the comparison below.
        coalescer.Add(Counting(3, 100));
        QVERIFY(chunks.wait(5000));
        QCOMPARE(chunks.last().at(0).toByteArray(), Counting(3, 100));
    }
};

QTEST_GUILESS_MAIN(TestReceiveCoalescer)
#include "test_receivecoalescer.moc"
