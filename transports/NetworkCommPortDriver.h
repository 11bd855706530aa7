#pragma once

// A serial line behind a network serial server (an Ethernet-to-RS-232 box), reached over TCP:
// either passed through unchanged ("tcp://HOST:PORT", the line settings made on the server) or
// under Telnet COM port control ("rfc2217://HOST:PORT"), where the port itself sets 9600 baud,
// 8 data bits, no parity, 1 stop bit, no flow control and raises DTR once connected.
//
// Opening takes time on a network and must not hold up the window: Open() starts the connection,
// which ends in Opened() once it is up (and, for COM port control, the server has agreed to it and
// to binary transmission both ways, and been given the line settings) or in OpenFailed(). A
// connection not up within the connection time has failed, and so has one that the server ends
// within the settling time after it came up (what many servers do with a second client): a raw
// connection is open only once it has lasted that long. After a failure the next connection
// waits (0.5 s, doubled after each failure in a row, at most 5 s): an Open() before then fails at
// once with the same reason. A connection that lasted the longest wait ends the row.
//
// A connection that breaks while open is a device lost, like an adapter pulled out; so is one
// that cannot be kept within the bounds of a projector line: bytes it does not take for a few
// seconds, more bytes waiting to be sent than a few frames, or bytes arriving far faster than a
// 9600-baud line could carry them for several seconds. At most ReadPieceBytes are read per turn
// of the event loop, and received bytes beyond what a line could carry are dropped and told in a
// Notice at most once a second. Keep-alive probes notice a server that is gone while the line is
// quiet.

#include "CommPortDriver.h"
#include "NetworkPortAddress.h"
#include "ReceiveRateLimit.h"
#include "Rfc2217Codec.h"

#include <optional>
#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QTimer>

class QTcpSocket;

// The times a network port goes by; a test may shorten them.
struct NetworkPortTimes {
    // The connection up, and for COM port control the server agreed, within this.
    int connectMs = 3000;
    // A raw connection that the server has not ended within this after it came up is open.
    int settleMs = 100;
    // Bytes that the connection takes none of (or that the server does not acknowledge) for this
    // long: the port is lost.
    int writeStallMs = 4000;
    // Bytes arriving faster than a line could carry them for this long: the port is lost.
    int floodMs = 3000;
    // The wait before the connection after a failed one, doubled after each further failure up
    // to longestRetryMs; a connection that lasted longestRetryMs starts again without waiting.
    int firstRetryMs = 500;
    int longestRetryMs = 5000;
};

class NetworkCommPortDriver : public CommPortDriver
{
    Q_OBJECT
public:
    // The most bytes read from the connection in one turn of the event loop.
    static constexpr qint64 ReadPieceBytes = 4096;
    // The most bytes that may wait to be sent: a few times the longest frame, with every byte
    // doubled as Telnet may need.
    static constexpr qint64 MaxUnsentBytes = 2048;

    // addressText is a port's device text; when it is not a well-formed network address, every
    // opening fails at once.
    explicit NetworkCommPortDriver(const QString& addressText, QObject* parent = nullptr,
                                   const NetworkPortTimes& times = {});
    ~NetworkCommPortDriver() override;

    // The address names the port; the number is only reported back while open.
    void SetPortNumber(int n) override;
    void Open() override;
    bool IsOpen() const override;
    void Write(const QByteArray& bytes) override;
    void Close() override;
    int OpenPortNumber() const override;
    QString OpenDeviceName() const override;

private:
    // Settling: a raw connection is up, and the port waits whether the server keeps it.
    // Negotiating: a connection under COM port control is up, and the server has not agreed yet.
    enum class Stage { Closed, Connecting, Settling, Negotiating, Open };

    bool IsOpening() const;

    void SocketConnected();
    void SocketReadyRead();
    void SocketError(QAbstractSocket::SocketError error);
    void ConnectTimedOut();
    void Settled();
    void WriteStalled();
    void SendToServer(const QByteArray& bytes);
    void Negotiated();
    void Deliver(const QByteArray& data);
    void TellDropped();
    // Ends a connection that cannot be kept: a lost port when open, a failed opening before.
    void GiveUp(const QString& reason);
    void Fail(const QString& reason);
    void LoseConnection(const QString& reason);
    // The connection ends; whether it lasted long enough to end a row of failures.
    void EndConnection(bool failed);
    QString Described(const QString& reason) const;

    QString AddressText;
    std::optional<NetworkPortAddress> Address;
    NetworkPortTimes Times;
    QTcpSocket* Socket;
    QTimer ConnectTimer;
    QTimer SettleTimer;
    QTimer WriteStallTimer;
    QTimer DroppedTimer;
    Rfc2217Codec Telnet;
    ReceiveRateLimit ReceiveRate;
    Stage State = Stage::Closed;
    int PortNumber = 0;
    // Why the latest connection failed or was lost, for example
    // "tcp://10.0.0.9:4001: Connection refused": the reason of an opening refused for its wait.
    QString Failure;
    qint64 DroppedBytes = 0;
    QElapsedTimer Connected;
    // The wait after the latest failure; 0 while no failure stands in a row.
    int RetryMs = 0;
    QElapsedTimer SinceFailure;
};
