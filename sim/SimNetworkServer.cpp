/*
 * Copies bytes both ways between one TCP connection and a serial device, driven by socket signals
 * and two notifiers on the device's descriptor. Listen comes first: it opens the device and makes
 * the notifiers. Bytes from the client run through FromClient and ToLine into Waiting, which
 * WriteWaiting empties as the device takes them; under RFC 2217 Telnet first separates the data
 * from the control traffic. Bytes from the device go through FromLine straight to the socket.
 * Client doubles as the flag that somebody is being served: Accept sets it, ClientGone clears it.
 */
#include "SimNetworkServer.h"

#include "SimPty.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <termios.h>
#include <unistd.h>

namespace Sim
{

NetworkServer::NetworkServer(Kind kind, const QString& devicePath, QObject* parent)
    : QObject(parent), Protocol(kind), DevicePath(devicePath)
{
    connect(&Server, &QTcpServer::newConnection, this, &NetworkServer::Accept);
}

NetworkServer::~NetworkServer()
{
    if (Device >= 0)
        ::close(Device);
}

bool NetworkServer::Listen(const QHostAddress& address, quint16 port, QString* error)
{
    Device =
        ::open(DevicePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Device < 0) {
        *error =
            QStringLiteral("%1: %2").arg(DevicePath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    LineReadable = new QSocketNotifier(Device, QSocketNotifier::Read, this);
    LineWritable = new QSocketNotifier(Device, QSocketNotifier::Write, this);
    // A line with room to spare counts as writable all the time, so this notifier would fire
    // without end; WriteWaiting turns it on only while bytes are left over.
    LineWritable->setEnabled(false);
    connect(LineReadable, &QSocketNotifier::activated, this, &NetworkServer::FromLine);
    connect(LineWritable, &QSocketNotifier::activated, this, &NetworkServer::WriteWaiting);
    if (!Server.listen(address, port)) {
        *error = QStringLiteral("cannot listen on %1 port %2: %3")
                     .arg(address.toString())
                     .arg(port)
                     .arg(Server.errorString());
        return false;
    }
    return true;
}

QString NetworkServer::Address() const
{
    // An IPv6 host is put in brackets to keep its colons apart from the one before the port: ::1
    // on port 40123 ends as [::1]:40123. serverPort() is the port really bound, also when port 0
    // was asked for.
    const QHostAddress host = Server.serverAddress();
    const QString hostText = host.protocol() == QAbstractSocket::IPv6Protocol
                                 ? QStringLiteral("[%1]").arg(host.toString())
                                 : host.toString();
    return QStringLiteral("%1://%2:%3")
        .arg(Protocol == Kind::Rfc2217 ? QStringLiteral("rfc2217") : QStringLiteral("tcp"),
             hostText)
        .arg(Server.serverPort());
}

void NetworkServer::Accept()
{
    while (QTcpSocket* socket = Server.nextPendingConnection()) {
        // A refused socket is dropped before any signal is connected, so its abort() cannot reach
        // ClientGone and end the session being served.
        if (Client) {
            emit Report(QStringLiteral("second client %1 turned away: one at a time")
                            .arg(socket->peerAddress().toString()));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        Client = socket;
        Client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(Client, &QTcpSocket::readyRead, this, &NetworkServer::FromClient);
        connect(Client, &QTcpSocket::disconnected, this, &NetworkServer::ClientGone);
        // A new client starts on an empty line, whatever the last one left on it.
        ::tcflush(Device, TCIOFLUSH);
        Waiting.clear();
        Telnet = TelnetComPort();
        emit Report(QStringLiteral("client %1 connected").arg(Client->peerAddress().toString()));
    }
}

void NetworkServer::FromClient()
{
    const QByteArray bytes = Client->readAll();
    if (Protocol == Kind::RawTcp) {
        ToLine(bytes);
        return;
    }
    const TelnetComPort::Read read = Telnet.Receive(bytes);
    if (!read.Reply.isEmpty())
        Client->write(read.Reply);
    for (const QString& event : read.Events)
        emit Report(QStringLiteral("rfc2217: ") + event);
    if (read.Events.filter(QStringLiteral("SET-")).size() > 0)
        emit Report(QStringLiteral("rfc2217: line settings ") + Telnet.Settings().Text());
    ToLine(read.Data);
}

void NetworkServer::ToLine(const QByteArray& bytes)
{
    Waiting += bytes;
    WriteWaiting();
}

void NetworkServer::WriteWaiting()
{
    while (!Waiting.isEmpty()) {
        // write() may take only a part: if 4 of 10 waiting bytes go, the other 6 move to the front
        // for the next round.
        const ssize_t n = ::write(Device, Waiting.constData(), size_t(Waiting.size()));
        if (n > 0)
            Waiting.remove(0, n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    LineWritable->setEnabled(!Waiting.isEmpty());
}

void NetworkServer::FromLine()
{
    // Read even without a client, since unread bytes would keep the read notifier firing.
    const QByteArray bytes = ReadAvailable(Device);
    // With no client the line's bytes fall on the floor, as on a line nobody listens to.
    if (!Client || bytes.isEmpty())
        return;
    Client->write(Protocol == Kind::Rfc2217 ? TelnetComPort::Escape(bytes) : bytes);
}

void NetworkServer::ClientGone()
{
    emit Report(QStringLiteral("client disconnected"));
    // This runs inside a signal of the socket itself, so its deletion waits for the event loop.
    Client->deleteLater();
    Client = nullptr;
}

} // namespace Sim
