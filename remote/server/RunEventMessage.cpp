#include "RunEventMessage.h"

QJsonObject RunEventMessage(const TRemoteRunEvent& event, const QJsonObject& closing)
{
    switch (event.kind) {
    case TRemoteRunEvent::Kind::Result:
        return {{QStringLiteral("event"), QStringLiteral("result")},
                {QStringLiteral("result"), event.object}};
    case TRemoteRunEvent::Kind::Closing:
        return {};
    case TRemoteRunEvent::Kind::Warning:
        return {{QStringLiteral("event"), QStringLiteral("warning")},
                {QStringLiteral("text"), event.text}};
    case TRemoteRunEvent::Kind::Progress:
        return {{QStringLiteral("event"), QStringLiteral("progress")},
                {QStringLiteral("text"), event.text}};
    case TRemoteRunEvent::Kind::Finished:
        return {{QStringLiteral("event"), QStringLiteral("finished")},
                {QStringLiteral("closing"), closing},
                {QStringLiteral("status"), event.status}};
    }
    return {};
}
