#pragma once

// The simulated line served on a TCP port as well, as a serial device server in the projector
// rack serves its RS-232 line: bytes from the one client go onto the line, bytes from the line go
// to the client. Raw, or under Telnet COM port control (RFC 2217), where the line settings the
// client makes are kept and reported.
//
// The server stands at the device end of the simulator's pseudo-terminal, in the place of a
// program that would open the device, so the projectors see the same line either way. One client
// at a time: a second connection is closed at once while one is served.

#include "SimTelnetComPort.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

class QSocketNotifier;
class QTcpSocket;

namespace Sim
{

class NetworkServer : public QObject
{
    Q_OBJECT
public:
    enum class Kind { RawTcp, Rfc2217 };

    NetworkServer(Kind kind, const QString& devicePath, QObject* parent = nullptr);
    ~NetworkServer() override;

    // Opens the line's device and listens on address and port (0: any free port). False, with
    // the reason in *error, when either fails.
    bool Listen(const QHostAddress& address, quint16 port, QString* error);
    // The address a client connects to, for example "rfc2217://127.0.0.1:40123".
    QString Address() const;

signals:
    // What happens on the connection, for the simulator's log.
    void Report(const QString& text);

private:
    void Accept();
    void FromClient();
    void FromLine();
    void ToLine(const QByteArray& bytes);
    void WriteWaiting();
    void ClientGone();

    Kind Protocol;
    QString DevicePath;
    int Device = -1;
    QTcpServer Server;
    QTcpSocket* Client = nullptr;
    QSocketNotifier* LineReadable = nullptr;
    QSocketNotifier* LineWritable = nullptr;
    QByteArray Waiting; // bytes for the line that did not fit yet
    TelnetComPort Telnet;
};

} // namespace Sim
