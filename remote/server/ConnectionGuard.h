#pragma once

#include <functional>
#include <QHash>
#include <QTcpServer>

#include "RemoteLimits.h"

class QTcpSocket;
class QTimer;

// The TCP side of the remote server, which the HTTP server is bound to. It bounds what the HTTP
// server has no bounds for: connections at once (in all and per client address), the size of a
// request's header and body, the time a request may take to arrive and a connection may stay
// idle. It follows each connection's bytes up to a WebSocket upgrade, after which the WebSocket
// keeps its own bounds.
class TConnectionGuard : public QTcpServer
{
    Q_OBJECT
public:
    explicit TConnectionGuard(const TRemoteLimits& limits, QObject* parent = nullptr);

    // Whether an answer is still owed on a socket: such a connection is not idle.
    void SetAnswerOwed(std::function<bool(const QTcpSocket*)> owed);
    // The connection that a WebSocket has taken over, by its peer's address and port, from now
    // on bounded by the WebSocket alone; nullptr when there is none. Until then a connection
    // that asked for an upgrade stays bounded by the idle time.
    QTcpSocket* Upgraded(const QHostAddress& address, quint16 port);
    int Connections() const { return int(Watched.size()); }

signals:
    // A connection was closed for a bound, with why in words ("header too large").
    void Refused(const QString& address, const QString& why);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct TWatch {
        QByteArray Header; // the current request's header, up to its end
        qint64 BodyLeft = 0;
        bool InRequest = false;
        bool IsUpgraded = false;
        QTimer* WholeRequest = nullptr;
        QTimer* Idle = nullptr;
    };
    void Watch(QTcpSocket* socket);
    void Follow(QTcpSocket* socket);
    // false when the bytes broke a bound (the connection is then refused).
    bool Scan(QTcpSocket* socket, TWatch& watch, const QByteArray& bytes);
    bool EndOfHeader(QTcpSocket* socket, TWatch& watch);
    void Refuse(QTcpSocket* socket, int status, const QString& why);
    void OnIdle(QTcpSocket* socket);
    void Forget(QTcpSocket* socket);

    const TRemoteLimits Limits;
    std::function<bool(const QTcpSocket*)> AnswerOwed;
    QHash<QTcpSocket*, TWatch> Watched;
    QHash<QString, int> PerAddress;
};

// Writes an HTTP refusal straight onto a socket that the HTTP server is not to read any further,
// and closes it.
void RefuseConnection(QTcpSocket* socket, int status, const QString& why);
