#pragma once

// The owner of a line serves the other programs of its user: on a local socket of the line it
// takes quorvanectl requests and runs each on its own line, beside the owner's own frames, with
// a desk of its own (TCtlRun), and hands every line of output, progress and log and the exit
// status back to the program that asked, which prints them as if it had run the request itself.
// It also tells who owns the line and what runs on it (`quorvanectl status`).
//
// One block program or scan runs on a line at a time: a request for one while another runs (the
// owner's own, or another program's) is refused with the reason, or waits, as long as the
// request's --wait allows. Everything is bounded: the connections served at once, the requests
// waiting, each message (TOwnerChannel) and the time a new connection may take to say what it
// wants. Only programs of the same user reach the socket.

#include "CtlRequest.h"
#include "DeskSettings.h"
#include "OwnerChannel.h"

#include <functional>
#include <list>
#include <memory>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

class QLocalServer;
class TCtlRun;
class TLine;

class TLineService : public QObject
{
    Q_OBJECT
public:
    // Connections served at once, and requests among them that wait for the line.
    static constexpr int ConnectionLimit = 32;
    static constexpr int WaitingLimit = 16;
    // How long a new connection may take to say what it wants.
    static constexpr int HelloWaitMs = 5000;

    // Who owns the line: the program, its process, since when, and the line as opened.
    struct TOwner {
        QString Program;
        qint64 ProcessId = 0;
        QDateTime Since;
        QString Line;
    };

    // line: the owner's line, which must outlive the service; journalFile: where the requests'
    // block programs keep their run journal. Each request comes with the desk's settings as its
    // program reads them (its range, its block sets), and runs with them.
    TLineService(TLine& line, int sendIntervalMs, QString journalFile, TOwner owner,
                 QObject* parent = nullptr);
    ~TLineService() override;

    // Listens on the line's socket (TLineLock::SocketName); false, with why, when it cannot.
    bool Listen(const QString& socketName, QString* why);
    // What the owner itself runs on the line (a block program or scan), in words; empty while
    // nothing. The service asks before it starts a block program or scan.
    void SetOwnerRunning(std::function<QString()> running) { OwnerRunning = std::move(running); }
    // A block program or scan of a program served (a request run, a window's through the line),
    // in words with whose it is; empty while none.
    QString ServedRunning() const { return ServedRunning(nullptr); }
    // The runs of the programs served, under way now.
    int RunsUnderWay() const;
    // Takes no more requests: the waiting ones are sent back, and so are new ones (their programs
    // try the line again); a window's tunnel ends; the runs under way go on to their end
    // (AllEnded).
    void Close(const QString& why);
    // Asks every run under way to stop, in order, as a Ctrl-C would.
    void StopRuns(const QString& why);

    // A request of a network face (RemoteDeskHost.h), run as a program's request is, under the
    // same rule: a block program or scan only while none runs. It never waits: the run, which
    // the service keeps until it has ended and settled (Finished), is started once connect has
    // connected its signals (a refusal ends it as it starts); or null, with why: the line is
    // busy, or the service takes no more requests. origin marks its frames and log lines
    // ("remote 192.0.2.7").
    TCtlRun* StartFaceRun(const TCtlRequest& request, const TDeskSettingsOf& settings,
                          const QString& origin, const std::function<void(TCtlRun& run)>& connect,
                          QString* why);
    // Who owns the line, and what runs on it: a block program or scan, in words with whose it
    // is; empty while none.
    const TOwner& LineOwner() const { return Owner; }
    QString Running() const { return BusyWith(); }

signals:
    // A line for the owner's day's log: a served program's request, results and end.
    void Logged(const QString& line);
    // The runs under way have all ended.
    void AllEnded();

private:
    struct TClient;
    void Accept();
    void Hello(TClient& client, const QJsonObject& hello);
    void TakeRequest(TClient& client, const QJsonObject& hello);
    void StartOrWait(TClient& client);
    void StartRun(TClient& client);
    void Refuse(TClient& client, const QString& why);
    // Sends a request not run yet back to its program, which tries the line again: the owner
    // ends.
    void SendBack(TClient& client, const QString& why);
    // Tells a connection beyond the limit why it is not served, and closes it.
    void TurnAway(TClient& client, const QString& why);
    void TellStatus(TClient& client);
    // Lends the line to the client (a window): its frames go out on it, the answers come back.
    void OpenTunnel(TClient& client);
    void EndTunnel(TClient& client, const QString& why);
    static QString Origin(const TClient& client);
    void RetryWaiting();
    // Done with the client: its channel and run go, and it leaves the clients.
    void Drop(TClient& client);
    // What keeps a block program or scan from starting now, in words; empty when nothing does.
    // besides: a client whose own run does not count.
    QString BusyWith(const TClient* besides = nullptr) const;
    // What keeps the client's request from starting now: a block program or scan waits for one
    // that runs; a command never waits.
    QString BusyFor(const TClient& client) const;
    QString ServedRunning(const TClient* besides) const;
    // Tells each window that the line is lent to what another runs on it.
    void TellTunnelsBusy();

    TLine& Line;
    const int SendIntervalMs;
    const QString JournalFile;
    const TOwner Owner;
    std::function<QString()> OwnerRunning;
    QLocalServer* Server;
    std::list<std::unique_ptr<TClient>> Clients;
    // The runs of the network faces' requests, with whom they are for.
    struct TFaceRun {
        std::unique_ptr<TCtlRun> Run;
        QString Origin;
    };
    std::list<TFaceRun> FaceRuns;
    // A run has ended: the requests that wait for the line look again, the windows are told.
    void RunEnded();
    QTimer WaitingRetry;
    QString ClosedWhy;
};
