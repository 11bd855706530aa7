#pragma once

// One PJLink controller's connection to the port of one projector: the greeting, the password's
// digest in the first command line, then one command at a time, each answered before the next
// is taken, in the order they came. A wrong digest is answered late, so that passwords cannot be
// tried fast.
//
// Bounded as a PJLink projector is: a line is at most 136 bytes (the first one also carries the
// digest), a connection that sends no command for 30 s is closed, and so is one that sends what
// is no command line, or a wrong digest (after "PJLINK ERRA"). Lines that wait for their answer
// are few (TPjlinkLimits): while they wait, and while the controller does not take its answers,
// the connection reads no more, so that a flood stays in the controller's own buffers and never
// reaches the line's send queue.

#include "PjlinkCommands.h"
#include "PjlinkLimits.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>
#include <RemoteFaces.h>

class QTcpSocket;

class TPjlinkConnection : public QObject
{
    Q_OBJECT
public:
    // Takes socket over and greets the controller; password empty: none is asked.
    TPjlinkConnection(QTcpSocket* socket, int projector, const QByteArray& password,
                      TRemoteDesk& desk, const TPjlinkLimits& limits, QObject* parent = nullptr);
    // A command under way goes on to its end on the line; its answer goes nowhere.
    ~TPjlinkConnection() override;

    const TRemoteClient& Client() const { return Who; }
    int Projector() const { return ProjectorAddress; }
    // Closes the connection once what was answered has gone out, at the latest after the idle
    // time; Ended follows.
    void Close();

signals:
    void WrongPassword();
    // The connection is refused: line tells why, for the day's log.
    void Refused(const QString& line);
    // The connection has closed: its object may go.
    void Ended();

private:
    // Takes the lines that came and answers them, one at a time, until one waits for the line,
    // none is left, or the controller does not take its answers.
    void Serve();
    void ReadLines();
    // Answers one line, or starts its command on the desk.
    void TakeLine(QByteArray line);
    void RunEvent(const TRemoteRunEvent& event);
    void Answer(const TPjlinkCommand& command, const QByteArray& parameter);
    // Answers "PJLINK ERRA" after a while (TPjlinkLimits), and closes.
    void RefusePassword();
    // Logs why (never a secret) and closes.
    void Refuse(const QString& why);
    QString LogPrefix() const;

    QTcpSocket* Socket;
    const int ProjectorAddress;
    const QByteArray Password;
    TRemoteDesk& Desk;
    const TPjlinkLimits Limits;
    TRemoteClient Who;
    // The random number of the greeting; empty when no password is asked.
    const QByteArray Random;
    bool Authenticated;
    bool FirstLine = true;
    bool Closing = false;
    QByteArray Partial;
    QList<QByteArray> Waiting;
    // A line too long came after those waiting: nothing more is read.
    bool Overlong = false;
    QTimer Idle;
    // The command under way on the desk: its run (0 while none), how it answers, what came.
    int Run = 0;
    TPjlinkCommand RunCommand;
    QByteArray (*RunAnswered)(const QJsonObject& result) = nullptr;
    QJsonObject RunResult;
    QString RunClosing;
};
