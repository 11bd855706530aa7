#pragma once

// A serial line behind a network serial server (an Ethernet-to-RS-232 box), reached over TCP:
// either passed through unchanged ("tcp://HOST:PORT", the line settings made on the server) or
// under Telnet COM port control ("rfc2217://HOST:PORT"), where the port itself sets 9600 baud,
// 8 data bits, no parity, 1 stop bit, no flow control and raises DTR once connected.
//
// Opening takes time on a network and must not hold up the window: Open() starts the connection
// and returns false, IsOpening() stays true until the connection is up (and, for COM port
// control, the server has agreed to it and been given the line settings) or has failed. A
// connection not up within the connection time (3 s) has failed. The first Open() after the end
// reports it: true when open, false once for a failure, whose reason OpenFailure() then gives;
// the Open() after that starts a new connection. A connection that drops while open is a device
// lost, like an adapter pulled out.

#include "CommPortDriver.h"
#include "NetworkPortAddress.h"
#include "Rfc2217Codec.h"

#include <optional>
#include <QAbstractSocket>
#include <QTimer>

class QTcpSocket;

class NetworkCommPortDriver : public CommPortDriver
{
    Q_OBJECT
public:
    static constexpr int DefaultConnectTimeoutMs = 3000;

    // addressText is a port's device text; when it is not a well-formed network address, every
    // opening fails at once.
    explicit NetworkCommPortDriver(const QString& addressText, QObject* parent = nullptr,
                                   int connectTimeoutMs = DefaultConnectTimeoutMs);
    ~NetworkCommPortDriver() override;

    // The address names the port; the number is only reported back while open.
    void SetPortNumber(int n) override;
    bool Open() override;
    bool IsOpen() const override;
    bool IsOpening() const override;
    void Write(const QByteArray& bytes) override;
    void Close() override;
    int OpenPortNumber() const override;
    QString OpenDeviceName() const override;
    // For example "tcp://10.0.0.9:4001: Connection refused".
    QString OpenFailure() const override { return Failure; }

private:
    enum class Stage { Closed, Connecting, Negotiating, Open, Failed };

    void SocketConnected();
    void SocketReadyRead();
    void SocketError(QAbstractSocket::SocketError error);
    void ConnectTimedOut();
    void Fail(const QString& reason);
    void Deliver(const QByteArray& data);
    void LoseConnection(const QString& reason);
    QString Described(const QString& reason) const;

    QString AddressText;
    std::optional<NetworkPortAddress> Address;
    QTcpSocket* Socket;
    QTimer ConnectTimer;
    Rfc2217Codec Telnet;
    Stage State = Stage::Closed;
    int PortNumber = 0;
    QString Failure;
};
