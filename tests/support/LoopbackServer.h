#pragma once

// A serial device server for the port tests, on the loopback address and the test's own thread.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

// The server's agreement to binary transmission both ways and to COM port control.
inline const QByteArray AgreeToComPort = QByteArray::fromHex("FFFD00FFFB00FFFD2C");

// A serial device server on the loopback address: it takes connections one after the other,
// keeps what the latest one sent, and answers its first bytes (the offer of COM port control)
// when told to.
struct LoopbackServer {
    QTcpServer Server;
    QTcpSocket* Client = nullptr;
    QByteArray Received;
    QByteArray AnswerToFirstBytes;

    LoopbackServer()
    {
        Server.listen(QHostAddress::LocalHost);
        QObject::connect(&Server, &QTcpServer::newConnection, [this] {
            Client = Server.nextPendingConnection();
            Received.clear();
            QObject::connect(Client, &QTcpSocket::readyRead, [this] {
                const bool first = Received.isEmpty();
                Received += Client->readAll();
                if (first && !AnswerToFirstBytes.isEmpty())
                    Client->write(AnswerToFirstBytes);
            });
        });
    }
    QString Address(const char* scheme) const
    {
        return QStringLiteral("%1://127.0.0.1:%2")
            .arg(QLatin1String(scheme))
            .arg(Server.serverPort());
    }
};
