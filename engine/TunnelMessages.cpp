#include "TunnelMessages.h"

#include <algorithm>
#include <QJsonValue>

namespace TunnelMessages
{

namespace
{

QJsonObject Message(QLatin1String key, const QJsonValue& value)
{
    return {{QString(key), value}};
}

QString Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

QJsonObject Hello(const QString& program, qint64 pid)
{
    return {{QString(HelloKey), QStringLiteral("tunnel")},
            {QStringLiteral("program"), program},
            {QStringLiteral("pid"), pid}};
}

QJsonObject Welcome(const TWelcome& welcome)
{
    return Message(WelcomeKey, QJsonObject{{QStringLiteral("line"), welcome.Line},
                                           {QStringLiteral("owner"), welcome.Owner},
                                           {QStringLiteral("pid"), welcome.Pid}});
}

std::optional<TWelcome> WelcomeOf(const QJsonObject& message)
{
    const QJsonValue value = message.value(WelcomeKey);
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject welcome = value.toObject();
    return TWelcome{welcome.value(QStringLiteral("line")).toString(),
                    welcome.value(QStringLiteral("owner")).toString(),
                    welcome.value(QStringLiteral("pid")).toInteger()};
}

QJsonObject Refused(const QString& why)
{
    return Message(RefusedKey, why);
}

QJsonObject Frame(const QByteArray& frame)
{
    return Message(FrameKey, Hex(frame));
}

QJsonObject Bytes(const QByteArray& bytes)
{
    return Message(BytesKey, Hex(bytes));
}

QJsonObject Log(const QString& line)
{
    return Message(LogKey, line);
}

QJsonObject Running(const QString& words)
{
    return Message(RunningKey, words);
}

QJsonObject Busy(const QString& words)
{
    return Message(BusyKey, words);
}

QJsonObject Ended(const QString& why)
{
    return Message(EndedKey, why);
}

std::optional<QByteArray> HexValue(const QJsonObject& message, QLatin1String key)
{
    const QJsonValue value = message.value(key);
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    const bool hex = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
    if (!hex || text.size() % 2 != 0)
        return std::nullopt;
    return QByteArray::fromHex(text.toLatin1());
}

} // namespace TunnelMessages
