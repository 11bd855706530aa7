#pragma once

// The client's end of a tunnel (TunnelMessages.h): a port whose line is the line that another
// program owns, reached through that owner's local socket. The program's own line runs over it as
// over a serial port: each frame written goes to the owner, which queues it on its line with the
// program's origin; the bytes that answer it come back as received; what the owner's traffic log
// shows comes as OwnerLogLine.
//
// Open connects to the owner's socket and says hello; the port is open once the owner welcomes
// it, and fails to open on a refusal, on a socket that does not connect and without a welcome
// within WelcomeWaitMs. Once open, the end of the connection, whatever its cause, is the
// device lost.

#include "CommPortDriver.h"
#include "TunnelMessages.h"

#include <QString>
#include <QTimer>

class QJsonObject;
class TOwnerChannel;

class TTunnelPort : public CommPortDriver
{
    Q_OBJECT
public:
    static constexpr int WelcomeWaitMs = 5000;

    // socketName: the owner's local socket; program: this program's name in the hello, which the
    // owner's traffic log shows ("quorvane").
    TTunnelPort(QString socketName, QString program, QObject* parent = nullptr);

    void SetPortNumber(int n) override { PortNumber = n; }
    void Open() override;
    bool IsOpen() const override { return PortIsOpen; }
    void Write(const QByteArray& bytes) override;
    void Close() override;
    int OpenPortNumber() const override { return PortIsOpen ? PortNumber : 0; }
    // "/dev/ttyUSB0 through quorvanectl serve (process 1234)".
    QString OpenDeviceName() const override;

    // Tells the owner the block program or scan that this program runs on the line now (empty:
    // none), so that the owner starts none meanwhile.
    void TellRunning(const QString& words);
    // The block program or scan that another runs on the line, as the owner last told it; empty
    // while none.
    const QString& OwnerBusy() const { return Busy; }

signals:
    // A line of the owner's traffic log.
    void OwnerLogLine(const QString& line);

private:
    void TakeMessage(const QJsonObject& message);
    void ChannelEnded(const QString& why);
    // Lets go of the connection; it tells nothing more.
    void DropChannel();
    void FailOpening(const QString& why);
    void Lose(const QString& reason);

    const QString SocketName;
    const QString Program;
    int PortNumber = 0;
    TOwnerChannel* Channel = nullptr; // while open or opening
    QTimer WelcomeWait;
    bool PortIsOpen = false;
    TunnelMessages::TWelcome Owner;
    // Why the owner said it ends the connection, when it did.
    QString OwnerEnd;
    QString Busy;
};
