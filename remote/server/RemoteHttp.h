#pragma once

#include <functional>
#include <QAbstractHttpServer>
#include <QHash>
#include <QJsonObject>
#include <QSet>

#include "HttpAnswers.h"
#include "RefusalLog.h"
#include "RemoteFaces.h"
#include "RemoteLimits.h"

class TRemoteAccess;
class TRemoteJobs;

// The remote server's HTTP side: the page's files, the access to everything under /api/v1/
// (a session or the code), the refusals of foreign hosts and origins, the commands as runs of the
// desk and the jobs. A WebSocket upgrade of /api/v1/ws that passes the same checks goes on to the
// WebSocket server; QAbstractHttpServer makes it.
class TRemoteHttp : public QAbstractHttpServer
{
    Q_OBJECT
public:
    TRemoteHttp(TRemoteDesk& desk, TRemoteAccess& access, TRemoteJobs& jobs,
                const TRemoteLimits& limits, QObject* parent = nullptr);
    ~TRemoteHttp() override;

    // Whether an answer is still owed on socket.
    bool AnswerOwed(const QTcpSocket* socket) const;
    // The clients that have been let in, by connection.
    QList<TRemoteClient> Clients() const;

signals:
    // The clients or the wrong codes changed.
    void Changed();

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct TOwed {
        QString Address;
        int Run = 0;
        // Requests that came after it on its connection: each is refused once its answer has
        // gone, so that the answers keep the order of the requests.
        int RefusedAfter = 0;
    };
    static inline const QString UnderWayOnTheConnection =
        QStringLiteral("a request is under way on this connection");
    static void ServePage(const QHttpServerRequest& request, QTcpSocket* socket);
    void Api(const QHttpServerRequest& request, QTcpSocket* socket, const QString& path);
    void Session(const QHttpServerRequest& request, QTcpSocket* socket);
    void Job(const QHttpServerRequest& request, QTcpSocket* socket, const QString& number);
    void Command(const QHttpServerRequest& request, QTcpSocket* socket, const QString& command);
    void RunCommand(QTcpSocket* socket, const QJsonObject& request);
    // false (and answered) when the request may not go on.
    bool LetIn(const QHttpServerRequest& request, QTcpSocket* socket);
    void Admit(QTcpSocket* socket, const QString& kind);
    // Follows the socket until it is gone, so that its run and its admission end with it.
    void Track(QTcpSocket* socket);
    static void Answer(QTcpSocket* socket, int status, const QJsonObject& body,
                       const THeaders& headers = {});
    static void Refuse(QTcpSocket* socket, int status, const QString& why,
                       const THeaders& headers = {});
    static QString LogLine(const QString& address, const QString& what);
    void Log(const QString& address, const QString& what);

    TRemoteDesk& Desk;
    TRemoteAccess& Access;
    TRemoteJobs& Jobs;
    const TRemoteLimits Limits;
    // Requests for another host or from another site: a flood of them writes a line or two a
    // second.
    TRefusalLog Refusals{Desk, Limits.RefusalLogMs};
    QHash<const QTcpSocket*, TOwed> Owed;
    QHash<const QTcpSocket*, TRemoteClient> Admitted;
    QSet<const QTcpSocket*> Tracked;
};
