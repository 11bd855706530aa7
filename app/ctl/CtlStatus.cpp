#include "CtlStatus.h"

#include "DeskReport.h"
#include "DeskSettings.h"
#include "LineIdentity.h"
#include "LineLock.h"
#include "OwnerChannel.h"

#include <optional>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QSet>
#include <QTimer>

namespace
{

// How long an owner may take to tell what runs on its line.
constexpr int AnswerWaitMs = 3000;

// What the owner on socketName tells of its line; nothing when it does not answer.
std::optional<QJsonObject> AskOwner(const QString& socketName)
{
    TOwnerChannel channel(new QLocalSocket);
    std::optional<QJsonObject> told;
    QObject::connect(&channel, &TOwnerChannel::Connected, [&channel] {
        channel.Send({{QStringLiteral("hello"), QStringLiteral("status")},
                      {QStringLiteral("program"), QCoreApplication::applicationName()},
                      {QStringLiteral("pid"), QCoreApplication::applicationPid()}});
    });
    QObject::connect(&channel, &TOwnerChannel::Received, [&told](const QJsonObject& message) {
        if (message.value(QLatin1String("status")).isObject())
            told = message.value(QLatin1String("status")).toObject();
    });
    // The socket may tell at once that nobody listens, before the event loop runs.
    bool ended = false;
    QObject::connect(&channel, &TOwnerChannel::Ended, [&ended] {
        ended = true;
        QCoreApplication::quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &QCoreApplication::quit);
    limit.start(AnswerWaitMs);
    channel.Socket().connectToServer(socketName);
    if (!ended)
        QCoreApplication::exec();
    return told;
}

QString OwnerLine(int port, const QString& line, const QJsonObject& owner)
{
    QString text = QStringLiteral("port %1, %2: %3 (process %4) since %5")
                       .arg(port)
                       .arg(line, owner.value(QLatin1String("owner")).toString())
                       .arg(owner.value(QLatin1String("pid")).toInteger())
                       .arg(owner.value(QLatin1String("since")).toString());
    const QString running = owner.value(QLatin1String("running")).toString();
    if (!owner.value(QLatin1String("serves")).toBool(true))
        text += QStringLiteral("; it serves no other program");
    else if (!owner.value(QLatin1String("answered")).toBool(true))
        text += QStringLiteral("; it did not say what runs");
    else
        text += running.isEmpty() ? QStringLiteral("; nothing runs")
                                  : QStringLiteral("; running ") + running;
    for (const QJsonValue& served : owner.value(QLatin1String("served")).toArray()) {
        const QJsonObject request = served.toObject();
        const QString state = request.value(QLatin1String("state")).toString();
        const QString who = QStringLiteral("%1 (process %2)")
                                .arg(request.value(QLatin1String("program")).toString())
                                .arg(request.value(QLatin1String("pid")).toInteger());
        // A window works through the line with frames of its own, not with a request.
        text += state == u"lent"
                    ? QStringLiteral("\n  lent to %1, which sends its own frames").arg(who)
                    : QStringLiteral("\n  %1 for %2: %3")
                          .arg(state, who, request.value(QLatin1String("request")).toString());
    }
    return text;
}

} // namespace

int TellLineOwners(const TCtlRequest& request, const PortSettings& ports, QList<int> portNumbers,
                   TCtlOutput& output)
{
    if (portNumbers.isEmpty()) {
        for (int n = 1; n <= HighestPortNumber; ++n)
            portNumbers.append(n);
    }
    QSet<QString> told;
    int held = 0;
    for (const int port : portNumbers) {
        const QString line = LineIdentity(ports.DeviceName(port));
        if (told.contains(line))
            continue;
        told.insert(line);
        const TLineLock lock(line);
        const std::optional<TLockHolder> holder = lock.Holder();
        if (!holder)
            continue;
        ++held;
        // A holder that does not serve is not asked.
        std::optional<QJsonObject> told;
        if (holder->Serves)
            told = AskOwner(TLineLock::SocketName(line));
        // Else what its lock says of it.
        QJsonObject owner = told.value_or(QJsonObject{
            {QStringLiteral("owner"), holder->Program},
            {QStringLiteral("pid"), holder->ProcessId},
            {QStringLiteral("since"), holder->Since.toLocalTime().toString(Qt::ISODate)},
            {QStringLiteral("serves"), holder->Serves},
            {QStringLiteral("answered"), false}});
        owner.insert(QStringLiteral("port"), port);
        owner.insert(QStringLiteral("line"), line);
        output.Print(request.Json
                         ? QString::fromUtf8(QJsonDocument(owner).toJson(QJsonDocument::Compact))
                         : OwnerLine(port, line, owner));
    }
    if (held == 0 && !request.Json)
        output.Print(QStringLiteral("no program holds a line"));
    return DeskExit::Done;
}
