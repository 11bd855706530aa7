#include "LineIdentity.h"

#include "NetworkPortAddress.h"

#include <QFileInfo>

namespace
{

QString NetworkLineIdentity(const NetworkPortAddress& address)
{
    const QString scheme = address.Protocol == NetworkPortAddress::Kind::Rfc2217
                               ? QStringLiteral("rfc2217")
                               : QStringLiteral("tcp");
    const QString host = address.Host.toLower();
    return QStringLiteral("%1://%2:%3")
        .arg(scheme, host.contains(':') ? '[' + host + ']' : host)
        .arg(address.Port);
}

QString SerialLineIdentity(const QString& deviceText)
{
#ifdef Q_OS_WIN
    const QString deviceNamespace = QStringLiteral("\\\\.\\");
    const QString name = deviceText.startsWith(deviceNamespace)
                             ? deviceText.mid(deviceNamespace.size())
                             : deviceText;
    return name.toUpper();
#else
    // A name that is no path opens in /dev, as the serial port takes it.
    const bool isPath = deviceText.startsWith('/') || deviceText.startsWith(QStringLiteral("./")) ||
                        deviceText.startsWith(QStringLiteral("../"));
    const QString path = isPath ? deviceText : QStringLiteral("/dev/") + deviceText;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
#endif
}

} // namespace

QString LineIdentity(const QString& deviceText)
{
    if (NetworkPortAddress::IsNetworkText(deviceText)) {
        if (const std::optional<NetworkPortAddress> address = NetworkPortAddress::Parse(deviceText))
            return NetworkLineIdentity(*address);
        return deviceText;
    }
    return SerialLineIdentity(deviceText);
}
