/*
 * Successive Add calls build up one total and one short sample, which Text joins.
 */
#include "StrayTally.h"

#include "UTools.h"

void TStrayTally::Add(const QByteArray& bytes, int n)
{
    count += n;
    // With 6 bytes kept, a chunk of 5 adds 2; at 8, nothing more.
    first.append(bytes.first(qMin(bytes.size(), qsizetype(ShownBytes) - first.size())));
}

QString TStrayTally::Text() const
{
    QString text =
        count == 1 ? QStringLiteral("1 stray byte") : QStringLiteral("%1 stray bytes").arg(count);
    if (!first.isEmpty())
        text += QStringLiteral(": ") + UTools::BytesToHexLine(first);
    // Also holds when bytes were counted but not passed in: "3 stray bytes ...".
    if (count > first.size())
        text += QStringLiteral(" ...");
    return text;
}
