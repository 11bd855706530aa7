#include "PjlinkFace.h"

#include "FaceAddresses.h"
#include "PjlinkConnection.h"
#include "RefusalLog.h"

#include <functional>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

namespace
{
class TPjlinkFace : public QObject, public TPjlinkServer
{
public:
    TPjlinkFace(TRemoteDesk& desk, const TPjlinkLimits& limits)
        : Desk(desk), Limits(limits), Refusals(desk, limits.RefusalLogMs)
    {
    }
    ~TPjlinkFace() override;

    bool Listen(const TRemoteListen& listen, QString* why) override;
    void Close() override;
    bool IsListening() const override { return !Ports.isEmpty(); }
    void NewSecret(const QString& secret) override;
    QList<TRemoteClient> Clients() const override;
    int WrongSecrets() const override { return WrongPasswords; }
    void SetChanged(std::function<void()> changed) override { Changed = std::move(changed); }

private:
    struct TPort {
        int Projector = 0;
        QTcpServer* Server = nullptr;
    };
    void Accept(const TPort& port);
    void EndAll();
    void Tell() const
    {
        if (Changed)
            Changed();
    }

    TRemoteDesk& Desk;
    const TPjlinkLimits Limits;
    TRefusalLog Refusals;
    QByteArray Password;
    QList<TPort> Ports;
    QList<TPjlinkConnection*> Connections;
    int WrongPasswords = 0;
    std::function<void()> Changed;
};

TPjlinkFace::~TPjlinkFace()
{
    // The connections go first, telling nobody.
    Changed = nullptr;
    for (TPjlinkConnection* connection : std::as_const(Connections)) {
        connection->disconnect(this);
        delete connection;
    }
    Connections.clear();
    Close();
}

bool TPjlinkFace::Listen(const TRemoteListen& listen, QString* why)
{
    Close();
    const QJsonObject range = Desk.Status().value(QStringLiteral("range")).toObject();
    const int first = range.value(QStringLiteral("first")).toInt();
    const int last = range.value(QStringLiteral("last")).toInt();
    const QHostAddress address = ListenAddress(listen.host);
    QString trouble;
    if (address.isNull())
        trouble = QStringLiteral("%1 is not an address").arg(listen.host);
    else if (first < 1 || last < first)
        trouble = QStringLiteral("the desk has no projector range");
    else if (listen.port == 0 || listen.port + last - 1 > 65535)
        trouble = QStringLiteral("the ports %1 to %2 do not exist")
                      .arg(listen.port + first - 1)
                      .arg(listen.port + last - 1);
    for (int projector = first; trouble.isEmpty() && projector <= last; ++projector) {
        const quint16 number = quint16(listen.port + projector - 1);
        auto* server = new QTcpServer(this);
        if (!server->listen(address, number)) {
            trouble = QStringLiteral("port %1 for projector %2: %3")
                          .arg(number)
                          .arg(projector)
                          .arg(server->errorString());
            delete server;
            break;
        }
        Ports.append({projector, server});
        connect(server, &QTcpServer::newConnection, this,
                [this, port = Ports.last()] { Accept(port); });
    }
    if (!trouble.isEmpty()) {
        Close();
        if (why)
            *why = trouble;
        return false;
    }
    Password = listen.secret.toUtf8();
    WrongPasswords = 0;
    Desk.Log(QStringLiteral("[pjlink] listening on %1, ports %2 to %3 for projectors %4 to %5")
                 .arg(listen.host)
                 .arg(listen.port + first - 1)
                 .arg(listen.port + last - 1)
                 .arg(first)
                 .arg(last));
    Tell();
    return true;
}

void TPjlinkFace::Accept(const TPort& port)
{
    while (QTcpSocket* socket = port.Server->nextPendingConnection()) {
        int onPort = 0;
        for (const TPjlinkConnection* connection : std::as_const(Connections))
            onPort += connection->Projector() == port.Projector;
        if (onPort >= Limits.ConnectionsPerPort) {
            Refusals.Log(
                QStringLiteral("[pjlink] %1: projector %2: closed: more than %3 connections")
                    .arg(ClientAddress(socket->peerAddress()))
                    .arg(port.Projector)
                    .arg(Limits.ConnectionsPerPort));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* connection =
            new TPjlinkConnection(socket, port.Projector, Password, Desk, Limits, this);
        Connections.append(connection);
        connect(connection, &TPjlinkConnection::Refused, this,
                [this](const QString& line) { Refusals.Log(line); });
        connect(connection, &TPjlinkConnection::WrongPassword, this, [this] {
            ++WrongPasswords;
            Tell();
        });
        connect(connection, &TPjlinkConnection::Ended, this, [this, connection] {
            if (Connections.removeOne(connection)) {
                connection->deleteLater();
                Tell();
            }
        });
    }
    Tell();
}

void TPjlinkFace::Close()
{
    const bool listened = IsListening();
    for (const TPort& port : std::as_const(Ports))
        delete port.Server;
    Ports.clear();
    EndAll();
    if (listened)
        Tell();
}

void TPjlinkFace::NewSecret(const QString& secret)
{
    Password = secret.toUtf8();
    EndAll();
    Tell();
}

void TPjlinkFace::EndAll()
{
    // A connection may end at once, and leave the list.
    const QList<TPjlinkConnection*> connections = Connections;
    for (TPjlinkConnection* connection : connections)
        connection->Close();
}

QList<TRemoteClient> TPjlinkFace::Clients() const
{
    QList<TRemoteClient> clients;
    for (const TPjlinkConnection* connection : Connections)
        clients.append(connection->Client());
    return clients;
}
} // namespace

std::unique_ptr<TPjlinkServer> MakePjlinkFace(TRemoteDesk& desk, const TPjlinkLimits& limits)
{
    return std::make_unique<TPjlinkFace>(desk, limits);
}
