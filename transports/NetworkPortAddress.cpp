#include "NetworkPortAddress.h"

#include <QUrl>

namespace
{

const QString RawTcpScheme = QStringLiteral("tcp");
const QString Rfc2217Scheme = QStringLiteral("rfc2217");

} // namespace

bool NetworkPortAddress::IsNetworkText(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.startsWith(RawTcpScheme + QStringLiteral("://"), Qt::CaseInsensitive) ||
           trimmed.startsWith(Rfc2217Scheme + QStringLiteral("://"), Qt::CaseInsensitive);
}

std::optional<NetworkPortAddress> NetworkPortAddress::Parse(const QString& text)
{
    if (!IsNetworkText(text))
        return std::nullopt;
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // Nothing but the scheme, the host and the port: no user, path, query or fragment.
    const bool onlyHostAndPort =
        url.userInfo().isEmpty() && url.path().isEmpty() && !url.hasQuery() && !url.hasFragment();
    if (!url.isValid() || url.host().isEmpty() || url.port() < 1 || !onlyHostAndPort)
        return std::nullopt;
    NetworkPortAddress address;
    address.Protocol = url.scheme().compare(Rfc2217Scheme, Qt::CaseInsensitive) == 0 ? Kind::Rfc2217
                                                                                     : Kind::RawTcp;
    address.Host = url.host();
    address.Port = quint16(url.port());
    return address;
}
