#pragma once

#include <memory>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTimer>

#include "RefusalLog.h"
#include "RemoteFaces.h"
#include "RemoteLimits.h"

class TConnectionGuard;
class TRemoteAccess;
class TRemoteHttp;
class TRemoteJobs;
class TWebSocketClient;

// The remote server as its owner starts, shows and ends it: the guarded TCP server, the HTTP
// side, the WebSocket clients and the jobs, over one access.
class TRemoteServerFace : public QObject, public TRemoteServer
{
    Q_OBJECT
public:
    explicit TRemoteServerFace(TRemoteDesk& desk, const TRemoteLimits& limits = {});
    ~TRemoteServerFace() override;

    bool Listen(const TRemoteListen& listen, QString* why) override;
    void Close() override;
    bool IsListening() const override;
    void NewSecret(const QString& secret) override;
    QList<TRemoteClient> Clients() const override;
    int WrongSecrets() const override;
    void SetChanged(std::function<void()> changed) override;
    QString PageAddress() const override;

    quint16 Port() const;

private:
    void OnWebSocket();
    void TellEveryClient(const QJsonObject& message);
    void CompareStatus();
    void OnChanged();

    TRemoteDesk& Desk;
    const TRemoteLimits Limits;
    // The connections refused (too many, too large, too slow): a flood writes a line or two a
    // second.
    TRefusalLog Refusals{Desk, Limits.RefusalLogMs};
    std::unique_ptr<TRemoteAccess> Access;
    std::unique_ptr<TRemoteJobs> Jobs;
    std::unique_ptr<TRemoteHttp> Http;
    TConnectionGuard* Guard = nullptr; // owned by Http
    QList<TWebSocketClient*> WebSockets;
    TRemoteListen Listening;
    QJsonObject LastStatus;
    QTimer StatusTimer;
    std::function<void()> Changed;
};
