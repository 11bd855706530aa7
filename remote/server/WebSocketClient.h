#pragma once

#include <memory>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include "RemoteFaces.h"
#include "RemoteLimits.h"

class QTcpSocket;
class QWebSocket;
class TRemoteJobs;

// One WebSocket of the page: its requests as runs of the desk, each run's events back to it
// under the client's own id, and what every client is told (jobs, the line's status). Bounded:
// messages up to a size, a few presses under way, unsent data up to a size, pings answered.
class TWebSocketClient : public QObject
{
    Q_OBJECT
public:
    // connection: the socket under the WebSocket, whose unsent bytes are watched.
    TWebSocketClient(std::unique_ptr<QWebSocket> socket, QTcpSocket* connection,
                     TRemoteDesk& desk, TRemoteJobs& jobs, const TRemoteLimits& limits,
                     QObject* parent = nullptr);
    ~TWebSocketClient() override;

    QString Address() const { return ClientAddress; }
    void Send(const QJsonObject& message);
    // Closes the socket (code 1008, why in words).
    void Close(const QString& why);

signals:
    void Closed();

private:
    void OnMessage(const QString& text);
    void StartPress(double id, const QJsonObject& request);
    void Refuse(const QJsonValue& id, const QString& reason, const QJsonObject& closing);
    void OnPing();

    std::unique_ptr<QWebSocket> Socket;
    QPointer<QTcpSocket> Connection;
    TRemoteDesk& Desk;
    TRemoteJobs& Jobs;
    const TRemoteLimits Limits;
    QString ClientAddress;
    QSet<int> RunsUnderWay;
    QTimer PingTimer;
    QElapsedTimer SincePong;
};
