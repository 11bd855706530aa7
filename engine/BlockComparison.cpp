#include "BlockComparison.h"

#include "BlockFile.h"

#include <QStringList>

TBlockComparison TBlockComparison::Of(int projector, int source, const QByteArray& received,
                                      const QByteArray& fromFile)
{
    TBlockComparison comparison;
    comparison.projector = projector;
    comparison.source = source;
    comparison.outcome = Outcome::Equal;
    const qsizetype size = qMax(received.size(), fromFile.size());
    for (qsizetype i = 0; i < size; ++i) {
        if (i < received.size() && i < fromFile.size() && received[i] == fromFile[i])
            continue;
        if (comparison.differingBytes++ == 0)
            comparison.firstDifference = int(i);
    }
    if (comparison.differingBytes > 0)
        comparison.outcome = Outcome::Differs;
    return comparison;
}

QString TBlockComparison::Text() const
{
    switch (outcome) {
    case Outcome::Equal:
        return QStringLiteral("equal");
    case Outcome::Differs:
        return QStringLiteral("differs: %1, the first is byte %2 (line %3)")
            .arg(differingBytes == 1 ? QStringLiteral("1 byte")
                                     : QStringLiteral("%1 bytes").arg(differingBytes))
            .arg(firstDifference)
            .arg(firstDifference / BlockFile::BytesPerLine + 1);
    case Outcome::NoFile:
        return QStringLiteral("no file");
    case Outcome::Unreadable:
        return QStringLiteral("file not readable: ") + reason;
    case Outcome::NoBlock:
        return QStringLiteral("no block received");
    }
    return QString();
}

QString CompareCounts(const QList<TBlockComparison>& comparisons)
{
    using Outcome = TBlockComparison::Outcome;
    struct Count {
        Outcome outcome;
        const char* words;
    };
    static constexpr Count Counts[] = {{Outcome::Equal, "equal"},
                                       {Outcome::Differs, "different"},
                                       {Outcome::NoFile, "no file"},
                                       {Outcome::Unreadable, "file not readable"},
                                       {Outcome::NoBlock, "no block received"}};
    QStringList parts;
    for (const Count& count : Counts) {
        const auto n =
            std::count_if(comparisons.begin(), comparisons.end(),
                          [&](const TBlockComparison& c) { return c.outcome == count.outcome; });
        if (n > 0)
            parts.append(QStringLiteral("%1 %2").arg(n).arg(QLatin1StringView(count.words)));
    }
    return parts.isEmpty() ? QStringLiteral("nothing compared") : parts.join(QStringLiteral(", "));
}

bool AllEqual(const QList<TBlockComparison>& comparisons)
{
    return !comparisons.isEmpty() &&
           std::all_of(comparisons.begin(), comparisons.end(), [](const TBlockComparison& c) {
               return c.outcome == TBlockComparison::Outcome::Equal;
           });
}
