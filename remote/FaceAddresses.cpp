#include "FaceAddresses.h"

QHostAddress ListenAddress(const QString& host)
{
    if (host == QStringLiteral("::"))
        return QHostAddress(QHostAddress::Any);
    return QHostAddress(host);
}

QString ClientAddress(const QHostAddress& address)
{
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4).toString() : address.toString();
}
