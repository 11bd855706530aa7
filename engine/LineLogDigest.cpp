#include "LineLogDigest.h"

#include <utility>

TLineLogDigest::TLineLogDigest(Sink sink, QObject* parent) : QObject(parent), Write(std::move(sink))
{
    SumTimer.setSingleShot(true);
    SumTimer.setTimerType(Qt::PreciseTimer);
    connect(&SumTimer, &QTimer::timeout, this, [this] {
        const QDateTime now = QDateTime::currentDateTime();
        WriteDueSum(now);
        StartSumTimer(now);
    });
}

TLineLogDigest::~TLineLogDigest()
{
    Flush(QDateTime::currentDateTime());
}

void TLineLogDigest::Add(const QString& line, const TLogNoise& noise)
{
    const QDateTime now = QDateTime::currentDateTime();
    AddAt(now, line, noise);
    StartSumTimer(now);
}

void TLineLogDigest::StartSumTimer(const QDateTime& now)
{
    // A timer that fires a millisecond early finds the sum not yet due and starts again.
    if (SumDue.isValid() && !SumTimer.isActive())
        SumTimer.start(int(qMax(qint64(1), now.msecsTo(SumDue))));
}

void TLineLogDigest::AddAt(const QDateTime& time, const QString& line, const TLogNoise& noise)
{
    WriteDueSum(time);
    if (noise.kind == TLogNoise::Kind::Held) {
        HeldLines.append({time, line});
        return;
    }
    // A time-out of held bytes shows them.
    if (noise.kind == TLogNoise::Kind::HeldTimedOut)
        HeldLines.clear();
    if (!noise.IsNoise()) {
        WriteHeldLines();
        Write(time, line);
        return;
    }
    // The bytes held were noise: the noise's lines tell of them.
    HeldLines.clear();
    if (!NoiseSince.isValid()) {
        NoiseSince = time;
        // Noise again within the interval after the last sum goes on from it, for twice as long.
        const bool goesOn = LastSum.isValid() && LastSum.msecsTo(time) < IntervalMs;
        IntervalMs = goesOn ? qMin(2 * IntervalMs, LongestSumMs) : FirstSumMs;
        SumDue = (goesOn ? LastSum : time).addMSecs(IntervalMs);
    }
    Noise.Add(noise.bytes.first, noise.bytes.count);
    if (noise.kind == TLogNoise::Kind::BadRecord)
        ++BadRecords;
    else if (noise.kind == TLogNoise::Kind::LateAnswer)
        LateBytes += noise.bytes.count;
}

void TLineLogDigest::WriteDueSum(const QDateTime& time)
{
    if (SumDue.isValid() && time >= SumDue)
        WriteSum(time);
}

void TLineLogDigest::Flush(const QDateTime& time)
{
    WriteHeldLines();
    if (NoiseSince.isValid())
        WriteSum(time);
}

void TLineLogDigest::WriteHeldLines()
{
    for (const auto& [time, line] : std::exchange(HeldLines, {}))
        Write(time, line);
}

void TLineLogDigest::WriteSum(const QDateTime& time)
{
    // Lines older than the sum stand before it.
    WriteHeldLines();
    QStringList parts;
    if (BadRecords > 0)
        parts.append(BadRecords == 1
                         ? QStringLiteral("1 record failing its checksum")
                         : QStringLiteral("%1 records failing their checksum").arg(BadRecords));
    if (LateBytes > 0)
        parts.append(QStringLiteral("%1 dropped after a time-out")
                         .arg(LateBytes == 1 ? QStringLiteral("1 byte")
                                             : QStringLiteral("%1 bytes").arg(LateBytes)));
    const qint64 seconds = qMax(qint64(1), (NoiseSince.msecsTo(time) + 500) / 1000);
    QString line = QStringLiteral("NOISE over %1 s: ").arg(seconds) + Noise.Text();
    if (!parts.isEmpty())
        line += QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QChar(')');
    Write(time, line);
    LastSum = time;
    Noise = TStrayTally{};
    BadRecords = 0;
    LateBytes = 0;
    NoiseSince = QDateTime();
    SumDue = QDateTime();
    SumTimer.stop();
}
