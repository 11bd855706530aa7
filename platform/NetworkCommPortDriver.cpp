#include "NetworkCommPortDriver.h"

#include <QTcpSocket>

namespace
{

// The largest piece of received bytes handed to the data event at once.
constexpr qsizetype MaxChunkSize = 2048;

} // namespace

NetworkCommPortDriver::NetworkCommPortDriver(const QString& addressText, QObject* parent,
                                             int connectTimeoutMs)
    : CommPortDriver(parent), AddressText(addressText.trimmed()),
      Address(NetworkPortAddress::Parse(addressText)), Socket(new QTcpSocket(this))
{
    ConnectTimer.setSingleShot(true);
    ConnectTimer.setInterval(connectTimeoutMs);
    connect(&ConnectTimer, &QTimer::timeout, this, &NetworkCommPortDriver::ConnectTimedOut);
    connect(Socket, &QTcpSocket::connected, this, &NetworkCommPortDriver::SocketConnected);
    connect(Socket, &QTcpSocket::readyRead, this, &NetworkCommPortDriver::SocketReadyRead);
    connect(Socket, &QTcpSocket::errorOccurred, this, &NetworkCommPortDriver::SocketError);
}

NetworkCommPortDriver::~NetworkCommPortDriver() = default;

void NetworkCommPortDriver::SetPortNumber(int n)
{
    if (State == Stage::Closed || State == Stage::Failed)
        PortNumber = n;
}

bool NetworkCommPortDriver::Open()
{
    switch (State) {
    case Stage::Open:
        return true;
    case Stage::Connecting:
    case Stage::Negotiating:
        return false;
    case Stage::Failed:
        // The failure has been reported by this call; the next one tries again.
        State = Stage::Closed;
        return false;
    case Stage::Closed:
        break;
    }
    if (!Address) {
        Failure = Described(
            QStringLiteral("not a network port address (tcp://HOST:PORT or rfc2217://HOST:PORT)"));
        return false;
    }
    Telnet = Rfc2217Codec();
    State = Stage::Connecting;
    ConnectTimer.start();
    Socket->connectToHost(Address->Host, Address->Port);
    return false;
}

bool NetworkCommPortDriver::IsOpen() const
{
    return State == Stage::Open;
}

bool NetworkCommPortDriver::IsOpening() const
{
    return State == Stage::Connecting || State == Stage::Negotiating;
}

void NetworkCommPortDriver::Write(const QByteArray& bytes)
{
    if (State != Stage::Open)
        return;
    Socket->write(Address->Protocol == NetworkPortAddress::Kind::Rfc2217
                      ? Rfc2217Codec::EscapeData(bytes)
                      : bytes);
    // Hand the bytes to the connection now rather than at the next turn of the event loop.
    Socket->flush();
}

int NetworkCommPortDriver::OpenPortNumber() const
{
    return IsOpen() ? PortNumber : 0;
}

QString NetworkCommPortDriver::OpenDeviceName() const
{
    return IsOpen() ? AddressText : QString();
}

void NetworkCommPortDriver::Close()
{
    ConnectTimer.stop();
    State = Stage::Closed;
    Socket->abort();
}

void NetworkCommPortDriver::SocketConnected()
{
    // Frames are a few bytes each and wait for their acknowledgement: send them at once.
    Socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (Address->Protocol == NetworkPortAddress::Kind::RawTcp) {
        ConnectTimer.stop();
        State = Stage::Open;
        return;
    }
    State = Stage::Negotiating;
    Socket->write(Telnet.Greeting());
    Socket->flush();
}

void NetworkCommPortDriver::SocketReadyRead()
{
    QByteArray received = Socket->readAll();
    if (Address->Protocol == NetworkPortAddress::Kind::RawTcp) {
        Deliver(received);
        return;
    }
    const Rfc2217Codec::Decoded decoded = Telnet.Decode(received);
    if (!decoded.Reply.isEmpty())
        Socket->write(decoded.Reply);
    if (State == Stage::Negotiating) {
        switch (Telnet.ComPortState()) {
        case Rfc2217Codec::ComPortControl::Asked:
            break;
        case Rfc2217Codec::ComPortControl::Refused:
            Fail(QStringLiteral("the server refuses COM port control"));
            return;
        case Rfc2217Codec::ComPortControl::Agreed:
            // The settings go ahead of every frame on the same connection, so the server applies
            // them before the first frame reaches the line. Line bytes from before are stale,
            // as the emptied buffers of a serial port that opens.
            Socket->write(Rfc2217Codec::LineSettings());
            ConnectTimer.stop();
            State = Stage::Open;
            break;
        }
        Socket->flush();
        return;
    }
    Socket->flush();
    Deliver(decoded.Data);
}

void NetworkCommPortDriver::Deliver(const QByteArray& data)
{
    if (State != Stage::Open)
        return;
    for (qsizetype at = 0; at < data.size(); at += MaxChunkSize)
        emit ReceiveData(data.mid(at, MaxChunkSize));
}

void NetworkCommPortDriver::SocketError(QAbstractSocket::SocketError)
{
    const QString reason = Socket->errorString();
    if (State == Stage::Open)
        LoseConnection(reason);
    else if (IsOpening())
        Fail(reason);
}

void NetworkCommPortDriver::ConnectTimedOut()
{
    const double seconds = ConnectTimer.interval() / 1000.0;
    Fail(State == Stage::Connecting
             ? QStringLiteral("no connection within %1 s").arg(seconds)
             : QStringLiteral("no answer to the offer of COM port control within %1 s")
                   .arg(seconds));
}

void NetworkCommPortDriver::Fail(const QString& reason)
{
    ConnectTimer.stop();
    Failure = Described(reason);
    State = Stage::Failed;
    Socket->abort();
}

void NetworkCommPortDriver::LoseConnection(const QString& reason)
{
    // Bytes that arrived before the connection dropped are still delivered, once and in order.
    if (Socket->bytesAvailable() > 0)
        SocketReadyRead();
    State = Stage::Closed;
    Socket->abort();
    emit DeviceLost(Described(reason));
}

QString NetworkCommPortDriver::Described(const QString& reason) const
{
    return AddressText + QStringLiteral(": ") + reason;
}
