#pragma once

// The traffic log on its way to the day's log file: every fact goes on at once, the lines about
// noise (stray bytes, records failing their checksum, late answers dropped, the received lines
// that carried them) are summed up in one line, with how many and the first few in hex. A received
// line whose bytes wait for more waits with them: it goes on before the next fact, and is left out
// when the bytes turn out to be noise or time out, which the noise's or the time-out's line tell.
// The first
// sum comes FirstSumMs after the noise began; while the noise goes on, each sum comes twice as
// long after the one before, up to LongestSumMs, so that a day of noise costs a few thousand lines;
// after a quiet interval the next sum is again FirstSumMs after its noise. Sums thus come at most
// once a second.
//
//   NOISE over 1 s: 960 stray bytes: 41 42 43 44 45 46 47 48 ... (137 records failing their
//   checksum, 48 bytes dropped after a time-out)

#include "LogNoise.h"
#include "StrayTally.h"

#include <functional>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>

class TLineLogDigest : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 FirstSumMs = 1000;
    static constexpr qint64 LongestSumMs = 64000;

    // Where the lines go, with their times.
    using Sink = std::function<void(const QDateTime& time, const QString& line)>;
    explicit TLineLogDigest(Sink sink, QObject* parent = nullptr);
    // Writes what is summed up so far.
    ~TLineLogDigest() override;

    // A line of the traffic log now; its own timer writes the sum when it is due.
    void Add(const QString& line, const TLogNoise& noise);
    // A line of the traffic log at time, which is never earlier than the time of the line before.
    void AddAt(const QDateTime& time, const QString& line, const TLogNoise& noise);
    // Writes the sum if it is due at time.
    void WriteDueSum(const QDateTime& time);
    // Writes the received lines waiting and the sum of the noise so far, due or not.
    void Flush(const QDateTime& time);

private:
    void WriteSum(const QDateTime& time);
    void WriteHeldLines();
    // Starts the timer for the sum due, unless it runs.
    void StartSumTimer(const QDateTime& now);

    Sink Write;
    // The received lines whose bytes wait for more, with their times.
    QList<QPair<QDateTime, QString>> HeldLines;
    QTimer SumTimer; // for Add: fires when the sum is due
    // The noise not yet summed up, and when its sum is due.
    TStrayTally Noise;
    int BadRecords = 0;
    int LateBytes = 0;
    QDateTime NoiseSince;
    QDateTime SumDue;
    // The time of the last sum, and the interval that led to it.
    QDateTime LastSum;
    qint64 IntervalMs = FirstSumMs;
};
