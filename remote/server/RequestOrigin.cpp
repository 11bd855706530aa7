#include "RequestOrigin.h"

#include <algorithm>
#include <QHostInfo>
#include <QNetworkInterface>

namespace {

// The host of "name:port", "192.0.2.1:8090" or "[::1]:8090".
QString HostName(const QByteArray& host)
{
    const QString text = QString::fromLatin1(host).trimmed();
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype end = text.indexOf(QLatin1Char(']'));
        return end < 0 ? QString() : text.mid(1, end - 1);
    }
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0 && text.indexOf(QLatin1Char(':'), colon + 1) < 0)
        return text.left(colon);
    return text;
}

bool IsOwnAddress(const QHostAddress& address)
{
    const auto ours = QNetworkInterface::allAddresses();
    return std::any_of(ours.cbegin(), ours.cend(), [&](const QHostAddress& own) {
        return own.isEqual(address, QHostAddress::TolerantConversion);
    });
}

} // namespace

bool IsOwnHost(const QByteArray& host)
{
    const QString name = HostName(host);
    if (name.isEmpty())
        return false;
    if (name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || name.compare(QHostInfo::localHostName(), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(name);
    return !address.isNull() && IsOwnAddress(address);
}

bool IsOwnOrigin(const QByteArray& origin, const QByteArray& host)
{
    return origin.compare(QByteArrayLiteral("http://") + host.trimmed(), Qt::CaseInsensitive) == 0;
}

