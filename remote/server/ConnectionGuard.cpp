#include "ConnectionGuard.h"

#include "FaceAddresses.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include "HttpAnswers.h"
#include "RequestOrigin.h"
#include "SocketEnd.h"

namespace {

const QByteArray EndOfHeaderMark = QByteArrayLiteral("\r\n\r\n");

} // namespace

void RefuseConnection(QTcpSocket* socket, int status, const QString& why)
{
    QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    socket->readAll();
    socket->write(HttpAnswer(status, "application/json", ErrorBody(why), {}, true));
    socket->disconnectFromHost();
}

TConnectionGuard::TConnectionGuard(const TRemoteLimits& limits, QObject* parent)
    : QTcpServer(parent), Limits(limits)
{
}

void TConnectionGuard::SetAnswerOwed(std::function<bool(const QTcpSocket*)> owed)
{
    AnswerOwed = std::move(owed);
}

QTcpSocket* TConnectionGuard::Upgraded(const QHostAddress& address, quint16 port)
{
    for (auto it = Watched.begin(); it != Watched.end(); ++it) {
        if (it->IsUpgraded && it.key()->peerPort() == port
            && it.key()->peerAddress().isEqual(address, QHostAddress::TolerantConversion)) {
            it->Idle->stop();
            return it.key();
        }
    }
    return nullptr;
}

void TConnectionGuard::incomingConnection(qintptr descriptor)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QString address = ClientAddress(socket->peerAddress());
    if (Watched.size() >= Limits.Connections
        || PerAddress.value(address) >= Limits.ConnectionsPerAddress) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        Refuse(socket, 503, QStringLiteral("too many connections"));
        return;
    }
    Watch(socket);
    addPendingConnection(socket);
}

void TConnectionGuard::Watch(QTcpSocket* socket)
{
    const QString address = ClientAddress(socket->peerAddress());
    ++PerAddress[address];
    TWatch& watch = Watched[socket];
    watch.WholeRequest = new QTimer(socket);
    watch.WholeRequest->setSingleShot(true);
    watch.WholeRequest->setInterval(Limits.WholeRequestMs);
    watch.Idle = new QTimer(socket);
    watch.Idle->setSingleShot(true);
    watch.Idle->setInterval(Limits.IdleMs);
    connect(watch.WholeRequest, &QTimer::timeout, this, [this, socket] {
        Refuse(socket, 408, QStringLiteral("request not whole in time"));
    });
    connect(watch.Idle, &QTimer::timeout, this, [this, socket] { OnIdle(socket); });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Follow(socket); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
        const auto watch = Watched.constFind(socket);
        if (watch != Watched.cend() && watch->Idle->isActive())
            watch->Idle->start();
    });
    OnSocketEnd(socket, [self = QPointer<TConnectionGuard>(this), socket, address] {
        if (!self)
            return;
        self->Watched.remove(socket);
        if (--self->PerAddress[address] <= 0)
            self->PerAddress.remove(address);
    });
    watch.WholeRequest->start();
}

void TConnectionGuard::Follow(QTcpSocket* socket)
{
    const auto watch = Watched.find(socket);
    if (watch == Watched.end() || watch->IsUpgraded)
        return;
    // The bytes that the HTTP server has not read yet: it reads them after this.
    Scan(socket, *watch, socket->peek(socket->bytesAvailable()));
}

bool TConnectionGuard::Scan(QTcpSocket* socket, TWatch& watch, const QByteArray& bytes)
{
    qsizetype at = 0;
    while (at < bytes.size() && !watch.IsUpgraded) {
        if (watch.BodyLeft > 0) {
            const qint64 taken = qMin<qint64>(watch.BodyLeft, bytes.size() - at);
            watch.BodyLeft -= taken;
            at += taken;
        } else {
            // A request's time counts from its first byte, the first one's from the connection.
            if (!watch.InRequest) {
                watch.InRequest = true;
                watch.Idle->stop();
                if (!watch.WholeRequest->isActive())
                    watch.WholeRequest->start();
            }
            const qsizetype before = watch.Header.size();
            watch.Header.append(bytes.mid(at));
            const qsizetype end = watch.Header.indexOf(EndOfHeaderMark);
            const qsizetype headerSize = end < 0 ? watch.Header.size() : end + EndOfHeaderMark.size();
            if (headerSize > Limits.HeaderBytes) {
                Refuse(socket, 413, QStringLiteral("header too large"));
                return false;
            }
            if (end < 0)
                return true;
            watch.Header.truncate(headerSize);
            at += headerSize - before;
            if (!EndOfHeader(socket, watch))
                return false;
        }
        if (watch.BodyLeft == 0 && !watch.IsUpgraded) {
            watch.InRequest = false;
            watch.Header.clear();
            watch.WholeRequest->stop();
            watch.Idle->start();
        }
    }
    return true;
}

bool TConnectionGuard::EndOfHeader(QTcpSocket* socket, TWatch& watch)
{
    for (const QByteArray& line : watch.Header.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool isNumber = false;
            const qint64 length = value.toLongLong(&isNumber);
            if (!isNumber || length < 0) {
                Refuse(socket, 400, QStringLiteral("malformed body length"));
                return false;
            }
            if (length > Limits.BodyBytes) {
                Refuse(socket, 413, QStringLiteral("body too large"));
                return false;
            }
            watch.BodyLeft = length;
        } else if (name == "transfer-encoding") {
            Refuse(socket, 411, QStringLiteral("a body needs its length"));
            return false;
        } else if (name == "upgrade" && value.compare("websocket", Qt::CaseInsensitive) == 0) {
            // An upgrade asks nothing more: the idle time bounds its wait for the WebSocket.
            watch.IsUpgraded = true;
            watch.WholeRequest->stop();
            watch.Idle->start();
        }
    }
    return true;
}

void TConnectionGuard::Refuse(QTcpSocket* socket, int status, const QString& why)
{
    emit Refused(ClientAddress(socket->peerAddress()), why);
    RefuseConnection(socket, status, why);
}

void TConnectionGuard::OnIdle(QTcpSocket* socket)
{
    const auto watch = Watched.constFind(socket);
    if (watch == Watched.cend())
        return;
    if (AnswerOwed && AnswerOwed(socket)) {
        watch->Idle->start();
        return;
    }
    socket->disconnectFromHost();
}
