#pragma once

// One connection between the owner of a line and a program it serves (what they tell each other:
// app/ctl/LineService.h for a request or status, TunnelMessages.h for a tunnel): JSON objects, one per line of UTF-8 text, each at most MessageLimit
// bytes. Both ends are bounded: a message too long, a line that is no JSON object or more
// unsent output than BacklogLimit ends the channel, with the reason, instead of growing without
// end; so does a peer that says nothing for IdleLimitMs while a message is awaited.

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

class QLocalSocket;

class TOwnerChannel : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype MessageLimit = 64 * 1024;
    static constexpr qsizetype BacklogLimit = 1024 * 1024;

    // Takes socket over, connected or connecting.
    explicit TOwnerChannel(QLocalSocket* socket, QObject* parent = nullptr);
    ~TOwnerChannel() override;

    // Sends message; nothing once the channel has ended.
    void Send(const QJsonObject& message);
    // Ends the channel from this side once what was sent has gone out; Ended follows with why.
    void End(const QString& why);
    // While set, the peer must send a message within ms, else the channel ends ("no message
    // within N s"); 0 waits for ever (the default).
    void AwaitMessageWithin(int ms);
    bool IsOpen() const { return !HasEnded; }
    QLocalSocket& Socket() const { return *LocalSocket; }

signals:
    void Connected();
    void Received(const QJsonObject& message);
    // The channel has ended, once: the peer went, a bound was broken, or End was called.
    void Ended(const QString& why);

private:
    void ReadMessages();
    void Finish(const QString& why);

    QLocalSocket* LocalSocket;
    QByteArray Partial;
    QTimer Idle;
    int IdleMs = 0;
    bool HasEnded = false;
};
