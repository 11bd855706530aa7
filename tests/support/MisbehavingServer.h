#pragma once

// A serial device server on the loopback address that misbehaves, in a thread of its own, so that
// it goes on misbehaving however busy the program's thread is. Each connection it accepts is
// handed to the behaviour, which uses the socket's blocking calls and returns when it is done, when
// the connection broke or when the server stops; the connection is then closed and the next one
// accepted.

#include <atomic>
#include <functional>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <thread>

class MisbehavingServer
{
public:
    using Behaviour = std::function<void(QTcpSocket& client, const std::atomic_bool& stop)>;

    explicit MisbehavingServer(Behaviour behaviour) : Act(std::move(behaviour))
    {
        Thread = std::thread([this] { Run(); });
        Listening.acquire();
    }
    ~MisbehavingServer()
    {
        Stop = true;
        Thread.join();
    }
    MisbehavingServer(const MisbehavingServer&) = delete;
    MisbehavingServer& operator=(const MisbehavingServer&) = delete;

    QString Address(const char* scheme) const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(Port);
    }
    // Connections accepted so far.
    int Connections() const { return Accepted; }

    // Writes bytes and waits until the system took them; false once the connection broke or the
    // server stops.
    static bool Send(QTcpSocket& client, const QByteArray& bytes, const std::atomic_bool& stop)
    {
        client.write(bytes);
        while (client.bytesToWrite() > 0) {
            if (stop || client.state() != QAbstractSocket::ConnectedState)
                return false;
            client.waitForBytesWritten(50);
        }
        return !stop && client.state() == QAbstractSocket::ConnectedState;
    }
    // Telnet: yes to binary transmission both ways, to no go-ahead and to COM port control, then
    // a request for option 1 (echo) without end; reads nothing.
    static void AskForEchoWithoutEnd(QTcpSocket& client, const std::atomic_bool& stop)
    {
        const QByteArray agree = QByteArray::fromHex("FFFD00FFFD03FFFD2CFFFB00FFFB03");
        if (!Send(client, agree, stop))
            return;
        const QByteArray requests = QByteArray::fromHex("FFFD01").repeated(20000);
        while (Send(client, requests, stop)) {
        }
    }
    // Random bytes as fast as the connection takes them.
    static void Flood(QTcpSocket& client, const std::atomic_bool& stop)
    {
        QByteArray noise(65536, Qt::Uninitialized);
        do
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(noise.data()),
                                                  noise.size() / 4);
        while (Send(client, noise, stop));
    }
    // An ACK for every frameSize bytes received.
    static Behaviour AcknowledgeEvery(qsizetype frameSize)
    {
        return [frameSize](QTcpSocket& client, const std::atomic_bool& stop) {
            QByteArray received;
            while (!stop && client.state() == QAbstractSocket::ConnectedState) {
                client.waitForReadyRead(20);
                received += client.readAll();
                for (; received.size() >= frameSize; received.remove(0, frameSize))
                    Send(client, "\x06", stop);
            }
        };
    }

private:
    void Run()
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        Port = server.serverPort();
        Listening.release();
        while (!Stop) {
            if (!server.waitForNewConnection(50))
                continue;
            QTcpSocket* client = server.nextPendingConnection();
            ++Accepted;
            Act(*client, Stop);
            client->abort();
            delete client;
        }
    }

    Behaviour Act;
    std::thread Thread;
    QSemaphore Listening;
    std::atomic_bool Stop = false;
    std::atomic_int Accepted = 0;
    quint16 Port = 0;
};
