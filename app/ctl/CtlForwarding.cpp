/*
 * Hands a request to the program that owns the line and plays its answers back as signals. Start
 * connects and sends the request; Take sorts each message that comes back, and ChannelEnded
 * handles a connection that breaks before the end. HandedOver records that the owner took the
 * request, and Ended that its end was told. Ended is set before the last signal goes out, so at
 * most one of Finished, SentBack and Unreachable is emitted.
 */
#include "CtlForwarding.h"

#include "DeskReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QLocalSocket>

TCtlForwarding::TCtlForwarding(const QString& socketName, TDeskSettingsOf settings,
                               TCtlRequest request, QStringList arguments, QObject* parent)
    : QObject(parent), Settings(std::move(settings)), Request(std::move(request)),
      Arguments(std::move(arguments)),
      SocketName(socketName)
{
}

void TCtlForwarding::Start()
{
    auto* socket = new QLocalSocket;
    Channel = new TOwnerChannel(socket, this);
    connect(Channel, &TOwnerChannel::Connected, this, [this] {
        Channel->Send({
            {QStringLiteral("hello"), QStringLiteral("request")},
            {QStringLiteral("program"), QCoreApplication::applicationName()},
            {QStringLiteral("pid"), QCoreApplication::applicationPid()},
            {QStringLiteral("arguments"), QJsonArray::fromStringList(Arguments)},
            {QStringLiteral("directory"), QDir::currentPath()},
            {QStringLiteral("settings"), DeskSettingsJson(Settings)},
        });
    });
    connect(Channel, &TOwnerChannel::Received, this, &TCtlForwarding::Take);
    connect(Channel, &TOwnerChannel::Ended, this, &TCtlForwarding::ChannelEnded);
    // Connecting comes last, so that no signal of the channel can arrive before its slot is in
    // place.
    socket->connectToServer(SocketName);
}

void TCtlForwarding::Stop(const QString& why)
{
    // This only asks: Finished still comes from the owner's "end" or from the loss of the channel.
    // Before "taken" and after the end nothing is sent.
    if (Channel && HandedOver && !Ended)
        Channel->Send({{QStringLiteral("stop"), why}});
}

void TCtlForwarding::Take(const QJsonObject& message)
{
    if (Ended)
        return;
    // Nothing counts as handed over before the owner has taken the request: an owner that ends
    // before, or sends it back, leaves the line to be tried again.
    if (message.contains(QLatin1String("taken"))) {
        HandedOver = true;
        return;
    }
    // Ended is set first, so that the owner's closing of the channel afterwards is not told as
    // Unreachable as well.
    if (const QJsonValue why = message.value(QLatin1String("again")); why.isString()) {
        Ended = true;
        emit SentBack(why.toString());
        return;
    }
    // One key is served per message, in this order. A message with no known key, or with a value
    // of the wrong type, is passed over and the request goes on.
    if (const QJsonValue line = message.value(QLatin1String("print")); line.isString())
        emit Printed(line.toString());
    else if (const QJsonValue text = message.value(QLatin1String("warn")); text.isString())
        emit Warned(text.toString());
    else if (const QJsonValue progress = message.value(QLatin1String("progress")); progress.isString())
        emit Progress(progress.toString());
    else if (const QJsonValue why = message.value(QLatin1String("refused")); why.isString())
        Refused(why.toString());
    else if (const QJsonValue status = message.value(QLatin1String("end")); status.isDouble())
        Finish(status.toInt());
}

void TCtlForwarding::Refused(const QString& why)
{
    emit Warned(QStringLiteral("the owner of the line did not take the request: ") + why);
    if (Request.Json)
        emit Printed(QString::fromUtf8(DeskFailureJson(Request, QStringLiteral("line-busy"), why)));
    Finish(DeskExit::LineHeld);
}

void TCtlForwarding::ChannelEnded(const QString& why)
{
    if (Ended)
        return;
    // Without "taken" no exit status is given, as the caller may try the line again. After it the
    // owner may already have sent something, so the request ends here as failed.
    if (!HandedOver) {
        Ended = true;
        emit Unreachable(why);
        return;
    }
    const QString reason =
        QStringLiteral("the owner of the line went before the request was done (%1); its day's "
                       "log tells what was sent")
            .arg(why);
    emit Warned(reason);
    if (Request.Json)
        emit Printed(QString::fromUtf8(DeskFailureJson(Request, QStringLiteral("owner-gone"), reason)));
    Finish(DeskExit::LineUnavailable);
}

void TCtlForwarding::Finish(int status)
{
    if (Ended)
        return;
    Ended = true;
    emit Finished(status);
}
