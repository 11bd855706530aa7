#pragma once

// A stretch of network between a browser and a server on the loopback address that fails as a
// phone's Wi-Fi does: Drop() cuts every connection through it and refuses new ones until
// Restore() opens the same port again.

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

class TRelay : public QObject
{
public:
    explicit TRelay(quint16 target) : Target(target)
    {
        connect(&Listener, &QTcpServer::newConnection, this, &TRelay::Take);
        Listener.listen(QHostAddress::LocalHost);
        Port = Listener.serverPort();
    }

    quint16 Port = 0;

    void Drop()
    {
        Listener.close();
        for (QTcpSocket* socket : findChildren<QTcpSocket*>()) {
            socket->abort();
            socket->deleteLater();
        }
    }

    bool Restore() { return Listener.isListening() || Listener.listen(QHostAddress::LocalHost, Port); }

private:
    QTcpServer Listener;
    quint16 Target;

    void Take()
    {
        while (QTcpSocket* near = Listener.nextPendingConnection()) {
            near->setParent(this);
            auto* far = new QTcpSocket(this);
            far->connectToHost(QHostAddress::LocalHost, Target);
            Pass(near, far);
            Pass(far, near);
        }
    }

    // What from says goes to to; when from ends, so does to.
    static void Pass(QTcpSocket* from, QTcpSocket* to)
    {
        connect(from, &QTcpSocket::readyRead, to, [from, to] { to->write(from->readAll()); });
        connect(from, &QTcpSocket::disconnected, to, [from, to] {
            to->disconnectFromHost();
            from->deleteLater();
        });
    }
};
