#pragma once

// A PJLink controller written from the standard, for the face's tests: it connects, reads the
// greeting ("PJLINK 0", or "PJLINK 1" and a random number), puts before its first command the
// MD5 digest of the random number and the password in 32 lower-case hexadecimal digits, ends
// each line with a carriage return and reads the answers up to theirs.

#include <QByteArray>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QHostAddress>
#include <QList>
#include <QTcpSocket>
#include <QTimer>

class TPjlinkController
{
public:
    static constexpr int WaitMs = 5000;

    // Connects to port on the loopback address; true once connected.
    bool Connect(quint16 port)
    {
        Socket.connectToHost(QHostAddress::LocalHost, port);
        return Socket.waitForConnected(WaitMs);
    }
    // The greeting, without its carriage return; empty when none came.
    QByteArray ReadGreeting()
    {
        Greeting = ReadLine();
        return Greeting;
    }
    // The random number of the greeting; empty for "PJLINK 0".
    QByteArray Random() const
    {
        return Greeting.startsWith("PJLINK 1 ") ? Greeting.mid(9) : QByteArray();
    }
    static QByteArray Digest(const QByteArray& random, const QByteArray& password)
    {
        return QCryptographicHash::hash(random + password, QCryptographicHash::Md5).toHex();
    }
    // Sends command ("%1POWR ?"), with the digest before it when it is the first and a password
    // is asked; its answer line, without its carriage return.
    QByteArray Ask(const QByteArray& command, const QByteArray& password = QByteArray())
    {
        Send(command, password);
        return ReadLine();
    }
    void Send(const QByteArray& command, const QByteArray& password = QByteArray())
    {
        QByteArray line = command + '\r';
        if (!Sent && !Random().isEmpty())
            line.prepend(Digest(Random(), password));
        Sent = true;
        Write(line);
    }
    void Write(const QByteArray& bytes)
    {
        Socket.write(bytes);
        Socket.flush();
    }
    // The next line received, without its carriage return; empty when none came in time.
    QByteArray ReadLine(int waitMs = WaitMs)
    {
        WaitFor([this] { return Received.contains('\r') || !Connected(); }, waitMs);
        const int end = Received.indexOf('\r');
        if (end < 0)
            return QByteArray();
        const QByteArray line = Received.left(end);
        Received.remove(0, end + 1);
        return line;
    }
    // The next count lines, as ReadLine reads them; fewer when no more came in time.
    QList<QByteArray> ReadLines(int count)
    {
        WaitFor([this, count] { return Received.count('\r') >= count || !Connected(); }, WaitMs);
        QList<QByteArray> lines;
        while (lines.size() < count && Received.contains('\r'))
            lines.append(ReadLine(0));
        return lines;
    }
    // Whether the projector closed the connection within waitMs; what came before stays to read.
    bool WaitClosed(int waitMs = WaitMs)
    {
        WaitFor([this] { return Socket.state() == QAbstractSocket::UnconnectedState; }, waitMs);
        return Socket.state() == QAbstractSocket::UnconnectedState;
    }
    bool Connected() const { return Socket.state() == QAbstractSocket::ConnectedState; }
    const QByteArray& Unread() const { return Received; }
    QTcpSocket& Connection() { return Socket; }

private:
    // Runs the event loop until done, checked whenever bytes come or the connection closes, or
    // until waitMs have passed; what came is added to Received.
    template <typename Done> void WaitFor(Done done, int waitMs)
    {
        Received += Socket.readAll();
        if (done() || waitMs <= 0)
            return;
        QEventLoop loop;
        const auto look = [&] {
            Received += Socket.readAll();
            if (done())
                loop.quit();
        };
        QObject::connect(&Socket, &QTcpSocket::readyRead, &loop, look);
        QObject::connect(&Socket, &QTcpSocket::disconnected, &loop, look);
        QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
        loop.exec();
        Received += Socket.readAll();
    }

    QTcpSocket Socket;
    QByteArray Greeting;
    QByteArray Received;
    bool Sent = false;
};
