/*
 * Sends and reads JSON objects as lines over a local socket, and turns each way the connection can
 * end into a single Ended. Bytes gather in Partial until a newline completes a message, which goes
 * out with Received. The idle timer, the bounds, socket errors and End all lead to Finish, which
 * works once.
 */
#include "OwnerChannel.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocalSocket>

TOwnerChannel::TOwnerChannel(QLocalSocket* socket, QObject* parent)
    : QObject(parent), LocalSocket(socket)
{
    LocalSocket->setParent(this);
    Idle.setSingleShot(true);
    connect(&Idle, &QTimer::timeout, this, [this] {
        Finish(QStringLiteral("no message within %1 s").arg(IdleMs / 1000.0));
    });
    connect(LocalSocket, &QLocalSocket::connected, this, &TOwnerChannel::Connected);
    connect(LocalSocket, &QLocalSocket::readyRead, this, &TOwnerChannel::ReadMessages);
    connect(LocalSocket, &QLocalSocket::disconnected, this, [this] {
        // Messages that came just before the close are still delivered ahead of Ended.
        ReadMessages();
        Finish(QStringLiteral("the other side closed the connection"));
    });
    connect(LocalSocket, &QLocalSocket::errorOccurred, this,
            [this](QLocalSocket::LocalSocketError error) {
                // A peer's close is left to the disconnected handler, which reads the remaining
                // bytes first.
                if (error != QLocalSocket::PeerClosedError)
                    Finish(LocalSocket->errorString());
            });
}

TOwnerChannel::~TOwnerChannel()
{
    // Signals of a socket dying with its channel reach nobody.
    LocalSocket->disconnect(this);
}

void TOwnerChannel::Send(const QJsonObject& message)
{
    if (HasEnded)
        return;
    if (LocalSocket->bytesToWrite() > BacklogLimit) {
        Finish(QStringLiteral("the other side does not read what it is sent"));
        return;
    }
    LocalSocket->write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
}

void TOwnerChannel::End(const QString& why)
{
    if (HasEnded)
        return;
    LocalSocket->flush();
    Finish(why);
}

void TOwnerChannel::AwaitMessageWithin(int ms)
{
    IdleMs = ms;
    if (ms > 0)
        Idle.start(ms);
    else
        Idle.stop();
}

void TOwnerChannel::ReadMessages()
{
    while (!HasEnded && LocalSocket->bytesAvailable() > 0) {
        // Reads at most one byte past the limit: with 1000 bytes held, up to 64537 more. That one
        // byte is enough to tell a message too long.
        Partial += LocalSocket->read(MessageLimit + 1 - Partial.size());
        qsizetype end;
        // HasEnded is asked again for each message, because a slot of Received may end the
        // channel.
        while (!HasEnded && (end = Partial.indexOf('\n')) >= 0) {
            const QByteArray line = Partial.left(end);
            Partial.remove(0, end + 1);
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(line, &error);
            if (error.error != QJsonParseError::NoError || !document.isObject()) {
                Finish(QStringLiteral("a message that is no JSON object"));
                return;
            }
            // Only a whole, valid message restarts the wait, and it does so before Received, whose
            // slot may set another time.
            if (IdleMs > 0)
                Idle.start(IdleMs);
            emit Received(document.object());
        }
        if (Partial.size() > MessageLimit) {
            Finish(QStringLiteral("a message longer than %1 bytes").arg(MessageLimit));
            return;
        }
    }
}

void TOwnerChannel::Finish(const QString& why)
{
    if (HasEnded)
        return;
    // Set before the disconnect, which may signal at once and lead back here.
    HasEnded = true;
    Idle.stop();
    LocalSocket->disconnectFromServer();
    emit Ended(why);
}
