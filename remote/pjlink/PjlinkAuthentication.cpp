#include "PjlinkAuthentication.h"

#include "PjlinkLine.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

QByteArray PjlinkRandom()
{
    const quint32 number = QRandomGenerator::system()->generate();
    return QByteArray::number(number, 16).rightJustified(8, '0');
}

QByteArray PjlinkGreeting(const QByteArray& random)
{
    return (random.isEmpty() ? QByteArray("PJLINK 0") : "PJLINK 1 " + random) + Pjlink::LineEnd;
}

bool PjlinkDigestMatches(const QByteArray& digest, const QByteArray& random,
                         const QByteArray& password)
{
    const QByteArray expected =
        QCryptographicHash::hash(random + password, QCryptographicHash::Md5).toHex();
    const QByteArray given = digest.toLower();
    if (given.size() != expected.size())
        return false;
    // Every digit is compared, so that the time taken does not tell how many were right.
    char difference = 0;
    for (int i = 0; i < expected.size(); ++i)
        difference |= given.at(i) ^ expected.at(i);
    return difference == 0;
}
