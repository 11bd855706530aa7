#include "RemoteServer.h"

#include "FaceAddresses.h"

#include <utility>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QWebSocket>

#include "ConnectionGuard.h"
#include "RemoteAccess.h"
#include "RemoteHttp.h"
#include "RemoteJobs.h"
#include "WebSocketClient.h"

namespace {

// The address a browser of another computer opens for a server listening on every address.
QString ReachableAddress()
{
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (!(interface.flags() & QNetworkInterface::IsUp)
            || (interface.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return entry.ip().toString();
        }
    }
    return QStringLiteral("127.0.0.1");
}

} // namespace

TRemoteServerFace::TRemoteServerFace(TRemoteDesk& desk, const TRemoteLimits& limits)
    : Desk(desk), Limits(limits), Access(std::make_unique<TRemoteAccess>(limits)),
      Jobs(std::make_unique<TRemoteJobs>(desk, limits.KeptJobs, [this](const QJsonObject& message) {
          TellEveryClient(message);
          CompareStatus();
      }))
{
    connect(&StatusTimer, &QTimer::timeout, this, &TRemoteServerFace::CompareStatus);
}

TRemoteServerFace::~TRemoteServerFace()
{
    Close();
}

bool TRemoteServerFace::Listen(const TRemoteListen& listen, QString* why)
{
    Close();
    const QHostAddress address = ListenAddress(listen.host);
    if (address.isNull()) {
        *why = QStringLiteral("%1 is not an address").arg(listen.host);
        return false;
    }
    Http = std::make_unique<TRemoteHttp>(Desk, *Access, *Jobs, Limits);
    Guard = new TConnectionGuard(Limits);
    if (!Guard->listen(address, listen.port)) {
        *why = Guard->errorString();
        delete Guard;
        Guard = nullptr;
        Http.reset();
        return false;
    }
    Http->bind(Guard);
    Guard->SetAnswerOwed([http = Http.get()](const QTcpSocket* socket) {
        return http->AnswerOwed(socket);
    });
    connect(Guard, &TConnectionGuard::Refused, this, [this](const QString& client, const QString& why) {
        Refusals.Log(QStringLiteral("[remote] %1: closed, %2").arg(client, why));
    });
    connect(Http.get(), &TRemoteHttp::Changed, this, &TRemoteServerFace::OnChanged);
    connect(Http.get(), &QAbstractHttpServer::newWebSocketConnection, this,
            &TRemoteServerFace::OnWebSocket);
    Access->SetSecret(listen.secret);
    Listening = listen;
    Listening.port = Guard->serverPort();
    Listening.secret.clear();
    StatusTimer.start(Limits.StatusPollMs);
    Desk.Log(QStringLiteral("[remote] listening on %1").arg(PageAddress()));
    return true;
}

void TRemoteServerFace::Close()
{
    if (!Http)
        return;
    StatusTimer.stop();
    const QList<TWebSocketClient*> clients = std::exchange(WebSockets, {});
    qDeleteAll(clients);
    Guard = nullptr;
    Http.reset();
    Desk.Log(QStringLiteral("[remote] closed"));
    OnChanged();
}

bool TRemoteServerFace::IsListening() const
{
    return Guard && Guard->isListening();
}

quint16 TRemoteServerFace::Port() const
{
    return Guard ? Guard->serverPort() : 0;
}

void TRemoteServerFace::NewSecret(const QString& secret)
{
    Access->SetSecret(secret);
    for (TWebSocketClient* client : std::as_const(WebSockets))
        client->Close(QStringLiteral("a new access code"));
    Desk.Log(QStringLiteral("[remote] a new access code: every session ended"));
}

QList<TRemoteClient> TRemoteServerFace::Clients() const
{
    return Http ? Http->Clients() : QList<TRemoteClient>();
}

int TRemoteServerFace::WrongSecrets() const
{
    return Access->WrongCodes();
}

void TRemoteServerFace::SetChanged(std::function<void()> changed)
{
    Changed = std::move(changed);
}

QString TRemoteServerFace::PageAddress() const
{
    if (!IsListening())
        return {};
    const QHostAddress address(Listening.host);
    QString host = address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6
            || address == QHostAddress::Any
        ? ReachableAddress()
        : address.toString();
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return QStringLiteral("http://%1:%2/").arg(host).arg(Port());
}

void TRemoteServerFace::OnWebSocket()
{
    while (std::unique_ptr<QWebSocket> socket = Http->nextPendingWebSocketConnection()) {
        QTcpSocket* connection = Guard->Upgraded(socket->peerAddress(), socket->peerPort());
        auto* client = new TWebSocketClient(std::move(socket), connection, Desk, *Jobs, Limits, this);
        WebSockets.append(client);
        LastStatus = Desk.Status();
        Desk.Log(QStringLiteral("[remote] %1: page connected").arg(client->Address()));
        connect(client, &TWebSocketClient::Closed, this, [this, client] {
            WebSockets.removeOne(client);
            Desk.Log(QStringLiteral("[remote] %1: page disconnected").arg(client->Address()));
            client->deleteLater();
            OnChanged();
        });
        OnChanged();
    }
}

void TRemoteServerFace::TellEveryClient(const QJsonObject& message)
{
    for (TWebSocketClient* client : std::as_const(WebSockets))
        client->Send(message);
}

void TRemoteServerFace::CompareStatus()
{
    // A client that comes is told the status in its hello.
    if (!Http || WebSockets.isEmpty())
        return;
    const QJsonObject status = Desk.Status();
    if (status == LastStatus)
        return;
    LastStatus = status;
    TellEveryClient({{QStringLiteral("event"), QStringLiteral("status")},
                     {QStringLiteral("status"), status}});
}

void TRemoteServerFace::OnChanged()
{
    if (Changed)
        Changed();
}
