#pragma once

// The desk's network faces (the remote page with its HTTP interface and WebSocket, and PJLink)
// live in a library of their own, loaded only once the operator switches a face on, so that a
// program that never serves the network never loads the server's libraries. This is all that the
// library and the program that holds the line (the window, quorvanectl serve) know of each other:
//   - TRemoteDesk: the owner's desk as a face may ask it, implemented by the owner;
//   - TRemoteServer, TPjlinkServer: the faces as the owner starts, shows and ends them;
//   - IRemoteFaces: the library's entry, which makes them.
// Only Qt's value types and std::function cross, so that each side keeps its own code.

#include <functional>
#include <memory>
#include <optional>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QtPlugin>

// An event of a run that a face started, in the order the run tells them; Finished is the last.
struct TRemoteRunEvent {
    enum class Kind {
        Result,   // a projector's result: one of quorvanectl's JSON result objects
        Closing,  // how the run ended: quorvanectl's closing object
        Warning,  // a line that quorvanectl writes to standard error
        Progress, // where a block program or scan stands, in words
        Finished, // the run has ended and settled, with quorvanectl's exit status
    };
    Kind kind = Kind::Result;
    QJsonObject object; // Result, Closing
    QString text;       // Warning, Progress
    int status = 0;     // Finished
};

// The owner's desk as a network face may ask it. What a face can name is only what a remote
// client may touch: projectors, keys, switches, values and the two configured block sets, never a
// path, a port or a setting of the desk.
class TRemoteDesk
{
public:
    virtual ~TRemoteDesk() = default;

    using TEvents = std::function<void(const TRemoteRunEvent&)>;
    // How a start went: a run (its number, above 0) or a refusal before anything was sent.
    struct TStart {
        enum class Refusal {
            None,
            BadRequest, // not a request the network may make, or malformed: reason says which
            Busy,       // a block program or scan runs on the line, or the line is not open
        };
        int run = 0;
        Refusal refusal = Refusal::None;
        // The refusal as quorvanectl's closing object of a run that did not start.
        QJsonObject closing;
    };
    // Starts a request: {"command": "key", "projector": 1, "key": "enter"}, with "projector" a
    // number 1..16 or "all" (the range; the default), and the command's own fields. The events of
    // its run go to events until Finished, from the next turn of the event loop on; origin names
    // the client in the traffic log ("remote 192.0.2.7").
    virtual TStart Start(const QJsonObject& request, const QString& origin, TEvents events) = 0;
    // Asks the run to stop in order (why: in words); it goes on telling its events to the end.
    virtual void Stop(int run, const QString& why) = 0;
    // The run's events go nowhere from now on (its client has gone); the run goes on to its end.
    virtual void Forget(int run) = 0;
    // The line, its owner, the range, the block sets offered and what runs on the line, as
    // `quorvanectl --json status` and the page show them.
    virtual QJsonObject Status() const = 0;
    // The beam as last switched on this line through any face (the window's buttons, quorvanectl,
    // the page, PJLink): on or off; nothing while none has switched it since the line opened.
    virtual std::optional<bool> BeamLastSet(int projector) const = 0;
    // A line for the owner's day's log, with its source: "[remote] 192.0.2.7 connected". Never
    // a secret.
    virtual void Log(const QString& line) = 0;
};

// A client of a face, as the owner shows it.
struct TRemoteClient {
    QString address; // "192.0.2.7"
    QString kind;    // "page", "script", "pjlink 3"
    QDateTime since;
};

// Where a face listens and what it asks of its clients.
struct TRemoteListen {
    QString host = QStringLiteral("127.0.0.1"); // an address of this computer, or "0.0.0.0" / "::"
    quint16 port = 0;
    QString secret; // the access code, or the PJLink password (empty: none asked)
};

// What a face shows its owner, and tells when it changes.
class TRemoteFace
{
public:
    virtual ~TRemoteFace() = default;
    // Listens; false, with why in words, when it cannot. Listening again moves the face.
    virtual bool Listen(const TRemoteListen& listen, QString* why) = 0;
    virtual void Close() = 0;
    virtual bool IsListening() const = 0;
    // Ends every client's session and asks for this secret from now on.
    virtual void NewSecret(const QString& secret) = 0;
    virtual QList<TRemoteClient> Clients() const = 0;
    // Wrong secrets given since the face started listening.
    virtual int WrongSecrets() const = 0;
    // Called whenever the clients or the wrong secrets change.
    virtual void SetChanged(std::function<void()> changed) = 0;
};

// The remote page at "/", the HTTP interface under "/api/v1/" and the WebSocket.
class TRemoteServer : public TRemoteFace
{
public:
    // The address that a browser opens to reach the page, "http://192.0.2.1:8090/".
    virtual QString PageAddress() const = 0;
};

// PJLink: one TCP port for each projector of the range, from a base port on.
class TPjlinkServer : public TRemoteFace
{
};

// The library's entry: a Qt plugin of this interface.
class IRemoteFaces
{
public:
    virtual ~IRemoteFaces() = default;
    // desk must outlive the face.
    virtual std::unique_ptr<TRemoteServer> MakeRemoteServer(TRemoteDesk& desk) = 0;
    virtual std::unique_ptr<TPjlinkServer> MakePjlinkServer(TRemoteDesk& desk) = 0;
    // text as a QR code: its modules row by row, true for dark, width by width; empty when it
    // cannot be encoded.
    virtual QList<bool> QrModules(const QString& text, int* width) = 0;
};

#define IRemoteFaces_iid "org.sandvale.Quorvane.RemoteFaces/1"
Q_DECLARE_INTERFACE(IRemoteFaces, IRemoteFaces_iid)
