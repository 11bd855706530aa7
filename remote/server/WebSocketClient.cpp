#include "WebSocketClient.h"

#include "FaceAddresses.h"
#include "RunEventMessage.h"

#include <cmath>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QWebSocket>

#include "RemoteJobs.h"
#include "RequestOrigin.h"

TWebSocketClient::TWebSocketClient(std::unique_ptr<QWebSocket> socket, QTcpSocket* connection,
                                   TRemoteDesk& desk, TRemoteJobs& jobs,
                                   const TRemoteLimits& limits, QObject* parent)
    : QObject(parent), Socket(std::move(socket)), Connection(connection), Desk(desk), Jobs(jobs),
      Limits(limits), ClientAddress(::ClientAddress(Socket->peerAddress()))
{
    Socket->setMaxAllowedIncomingMessageSize(quint64(Limits.MessageBytes));
    Socket->setMaxAllowedIncomingFrameSize(quint64(Limits.MessageBytes));
    connect(Socket.get(), &QWebSocket::textMessageReceived, this, &TWebSocketClient::OnMessage);
    connect(Socket.get(), &QWebSocket::binaryMessageReceived, this, [this] {
        Socket->close(QWebSocketProtocol::CloseCodeDatatypeNotSupported,
                      QStringLiteral("text messages only"));
    });
    connect(Socket.get(), &QWebSocket::pong, this, [this] { SincePong.restart(); });
    connect(Socket.get(), &QWebSocket::disconnected, this, &TWebSocketClient::Closed);
    connect(&PingTimer, &QTimer::timeout, this, &TWebSocketClient::OnPing);
    SincePong.start();
    PingTimer.start(Limits.PingMs);
    Send({{QStringLiteral("event"), QStringLiteral("hello")},
          {QStringLiteral("status"), Desk.Status()}});
}

TWebSocketClient::~TWebSocketClient()
{
    for (int run : std::as_const(RunsUnderWay))
        Desk.Forget(run);
    Socket->disconnect(this);
    Socket->abort();
    // The HTTP server has let go of the connection under the WebSocket.
    if (Connection)
        Connection->deleteLater();
}

void TWebSocketClient::Send(const QJsonObject& message)
{
    if (Socket->state() != QAbstractSocket::ConnectedState)
        return;
    Socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    if (Connection && Connection->bytesToWrite() > Limits.UnsentBytes) {
        Desk.Log(QStringLiteral("[remote] %1: page closed, it takes no data").arg(ClientAddress));
        Socket->abort();
    }
}

void TWebSocketClient::Close(const QString& why)
{
    Socket->close(QWebSocketProtocol::CloseCodePolicyViolated, why);
}

void TWebSocketClient::OnMessage(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    QJsonObject request = document.object();
    const QJsonValue id = request.value(QStringLiteral("id"));
    const double number = id.toDouble(std::nan(""));
    if (!document.isObject() || !id.isDouble() || number != std::floor(number)) {
        Refuse(QJsonValue::Undefined, QStringLiteral("a message needs a whole number id"), {});
        return;
    }
    request.remove(QStringLiteral("id"));
    if (TRemoteJobs::IsJob(request.value(QStringLiteral("command")).toString())) {
        const TRemoteDesk::TStart start =
            Jobs.Start(request, QStringLiteral("remote ") + ClientAddress);
        if (start.refusal != TRemoteDesk::TStart::Refusal::None) {
            Refuse(id, start.closing.value(QStringLiteral("reason")).toString(), start.closing);
            return;
        }
        Send({{QStringLiteral("id"), id},
              {QStringLiteral("event"), QStringLiteral("job")},
              {QStringLiteral("job"), start.run}});
        return;
    }
    StartPress(number, request);
}

void TWebSocketClient::StartPress(double id, const QJsonObject& request)
{
    if (RunsUnderWay.size() >= Limits.PressesUnderWay) {
        const QString reason = QStringLiteral("too many presses under way");
        Refuse(id, reason,
               {{QStringLiteral("command"), request.value(QStringLiteral("command"))},
                {QStringLiteral("result"), QStringLiteral("finished")},
                {QStringLiteral("succeeded"), false},
                {QStringLiteral("outcome"), QStringLiteral("refused")},
                {QStringLiteral("reason"), reason}});
        return;
    }
    auto closing = std::make_shared<QJsonObject>();
    auto run = std::make_shared<int>(0);
    QPointer<TWebSocketClient> self(this);
    const TRemoteDesk::TStart start = Desk.Start(
        request, QStringLiteral("remote ") + ClientAddress,
        [self, id, closing, run](const TRemoteRunEvent& event) {
            if (!self)
                return;
            if (event.kind == TRemoteRunEvent::Kind::Closing) {
                *closing = event.object;
                return;
            }
            if (event.kind == TRemoteRunEvent::Kind::Finished)
                self->RunsUnderWay.remove(*run);
            QJsonObject message = RunEventMessage(event, *closing);
            message.insert(QStringLiteral("id"), id);
            self->Send(message);
        });
    if (start.refusal != TRemoteDesk::TStart::Refusal::None) {
        Refuse(id, start.closing.value(QStringLiteral("reason")).toString(), start.closing);
        return;
    }
    *run = start.run;
    RunsUnderWay.insert(start.run);
}

void TWebSocketClient::Refuse(const QJsonValue& id, const QString& reason,
                              const QJsonObject& closing)
{
    QJsonObject message{{QStringLiteral("event"), QStringLiteral("refused")},
                        {QStringLiteral("reason"), reason}};
    if (!id.isUndefined())
        message.insert(QStringLiteral("id"), id);
    if (!closing.isEmpty())
        message.insert(QStringLiteral("closing"), closing);
    Send(message);
}

void TWebSocketClient::OnPing()
{
    if (SincePong.hasExpired(Limits.PongMs)) {
        Desk.Log(QStringLiteral("[remote] %1: page gone, no answer to pings").arg(ClientAddress));
        Socket->abort();
        return;
    }
    Socket->ping();
}
