#include "HttpAnswers.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

QByteArray StatusWords(int status)
{
    switch (status) {
    case 200: return QByteArrayLiteral("OK");
    case 202: return QByteArrayLiteral("Accepted");
    case 400: return QByteArrayLiteral("Bad Request");
    case 401: return QByteArrayLiteral("Unauthorized");
    case 403: return QByteArrayLiteral("Forbidden");
    case 404: return QByteArrayLiteral("Not Found");
    case 405: return QByteArrayLiteral("Method Not Allowed");
    case 408: return QByteArrayLiteral("Request Timeout");
    case 409: return QByteArrayLiteral("Conflict");
    case 411: return QByteArrayLiteral("Length Required");
    case 413: return QByteArrayLiteral("Payload Too Large");
    case 429: return QByteArrayLiteral("Too Many Requests");
    case 503: return QByteArrayLiteral("Service Unavailable");
    default: return QByteArrayLiteral("Error");
    }
}

} // namespace

QByteArray HttpAnswer(int status, const QByteArray& contentType, const QByteArray& body,
                      const THeaders& headers, bool closing)
{
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + StatusWords(status)
        + "\r\nContent-Type: " + contentType
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto& [name, value] : headers)
        answer += name + ": " + value + "\r\n";
    if (closing)
        answer += "Connection: close\r\n";
    return answer + "\r\n" + body;
}

QByteArray ErrorBody(const QString& words)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), words}})
        .toJson(QJsonDocument::Compact);
}
