#include "NetworkCommPortDriver.h"

#include "TcpKeepAlive.h"

#include <algorithm>
#include <QTcpSocket>
#include <utility>

namespace
{

// The largest piece of received bytes handed to the data event at once.
constexpr qsizetype MaxChunkSize = 2048;
// Dropped bytes are told at most this often.
constexpr int DroppedNoticeMs = 1000;

QString Seconds(int ms)
{
    return QString::number(ms / 1000.0);
}

} // namespace

NetworkCommPortDriver::NetworkCommPortDriver(const QString& addressText, QObject* parent,
                                             const NetworkPortTimes& times)
    : CommPortDriver(parent), AddressText(addressText.trimmed()),
      Address(NetworkPortAddress::Parse(addressText)), Times(times), Socket(new QTcpSocket(this)),
      ReceiveRate(times.floodMs)
{
    // The socket holds at most one piece of received bytes: the rest waits in the system, and each
    // turn of the event loop reads one piece.
    Socket->setReadBufferSize(ReadPieceBytes);
    ConnectTimer.setSingleShot(true);
    ConnectTimer.setInterval(Times.connectMs);
    connect(&ConnectTimer, &QTimer::timeout, this, &NetworkCommPortDriver::ConnectTimedOut);
    SettleTimer.setSingleShot(true);
    SettleTimer.setInterval(Times.settleMs);
    connect(&SettleTimer, &QTimer::timeout, this, &NetworkCommPortDriver::Settled);
    WriteStallTimer.setSingleShot(true);
    WriteStallTimer.setInterval(Times.writeStallMs);
    connect(&WriteStallTimer, &QTimer::timeout, this, &NetworkCommPortDriver::WriteStalled);
    DroppedTimer.setSingleShot(true);
    DroppedTimer.setInterval(DroppedNoticeMs);
    connect(&DroppedTimer, &QTimer::timeout, this, &NetworkCommPortDriver::TellDropped);
    connect(Socket, &QTcpSocket::connected, this, &NetworkCommPortDriver::SocketConnected);
    connect(Socket, &QTcpSocket::readyRead, this, &NetworkCommPortDriver::SocketReadyRead);
    connect(Socket, &QTcpSocket::errorOccurred, this, &NetworkCommPortDriver::SocketError);
    connect(Socket, &QTcpSocket::bytesWritten, this, [this] {
        if (Socket->bytesToWrite() > 0)
            WriteStallTimer.start();
        else
            WriteStallTimer.stop();
    });
}

NetworkCommPortDriver::~NetworkCommPortDriver() = default;

void NetworkCommPortDriver::SetPortNumber(int n)
{
    if (State == Stage::Closed)
        PortNumber = n;
}

void NetworkCommPortDriver::Open()
{
    if (State != Stage::Closed)
        return;
    if (!Address) {
        emit OpenFailed(Described(
            QStringLiteral("not a network port address (tcp://HOST:PORT or rfc2217://HOST:PORT)")));
        return;
    }
    // Waiting after a failure: this opening fails like the last one.
    if (RetryMs > 0 && !SinceFailure.hasExpired(RetryMs)) {
        emit OpenFailed(Failure);
        return;
    }
    Telnet = Rfc2217Codec();
    ReceiveRate.Reset();
    State = Stage::Connecting;
    ConnectTimer.start();
    // A connection refused within the call fails the opening before it returns.
    Socket->connectToHost(Address->Host, Address->Port);
}

bool NetworkCommPortDriver::IsOpen() const
{
    return State == Stage::Open;
}

bool NetworkCommPortDriver::IsOpening() const
{
    return State == Stage::Connecting || State == Stage::Settling || State == Stage::Negotiating;
}

void NetworkCommPortDriver::Write(const QByteArray& bytes)
{
    if (State != Stage::Open || bytes.isEmpty())
        return;
    SendToServer(Address->Protocol == NetworkPortAddress::Kind::Rfc2217
                     ? Rfc2217Codec::EscapeData(bytes)
                     : bytes);
}

void NetworkCommPortDriver::SendToServer(const QByteArray& bytes)
{
    Socket->write(bytes);
    // Hand the bytes to the connection now rather than at the next turn of the event loop.
    Socket->flush();
    const qint64 unsent = Socket->bytesToWrite();
    if (unsent > MaxUnsentBytes) {
        GiveUp(QStringLiteral("the server takes no bytes: %1 wait to be sent").arg(unsent));
    } else if (unsent > 0 && !WriteStallTimer.isActive()) {
        WriteStallTimer.start();
    }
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
    State = Stage::Closed;
    DroppedTimer.stop();
    DroppedBytes = 0;
    EndConnection(false);
}

void NetworkCommPortDriver::SocketConnected()
{
    Connected.start();
    // Frames are a few bytes each and wait for their acknowledgement: send them at once.
    Socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    TcpKeepAlive::Enable(Socket->socketDescriptor(), Times.writeStallMs);
    if (Address->Protocol == NetworkPortAddress::Kind::RawTcp) {
        ConnectTimer.stop();
        State = Stage::Settling;
        SettleTimer.start();
        return;
    }
    State = Stage::Negotiating;
    SendToServer(Telnet.Greeting());
}

void NetworkCommPortDriver::SocketReadyRead()
{
    // At most ReadPieceBytes, the size of the socket's buffer.
    const QByteArray received = Socket->read(ReadPieceBytes);
    if (received.isEmpty())
        return;
    const qint64 allowed =
        ReceiveRate.Take(received.size(), Connected.isValid() ? Connected.elapsed() : 0);
    if (ReceiveRate.Flooding()) {
        GiveUp(QStringLiteral("sends faster than a 9600-baud line can: not a projector line?"));
        return;
    }
    QByteArray data = received;
    if (Address->Protocol == NetworkPortAddress::Kind::Rfc2217) {
        Rfc2217Codec::Decoded decoded = Telnet.Decode(received);
        for (const QString& difference : std::as_const(decoded.Differences))
            emit Notice(Described(difference));
        if (!decoded.Reply.isEmpty())
            SendToServer(decoded.Reply);
        if (State == Stage::Negotiating || State == Stage::Open)
            Negotiated();
        data = std::move(decoded.Data);
    }
    // Bytes from before the port is open are stale, as the emptied buffers of a serial port that
    // opens.
    if (State != Stage::Open || data.isEmpty())
        return;
    // Telnet's commands count against the allowance as well; the line data goes first.
    if (allowed < data.size()) {
        DroppedBytes += data.size() - allowed;
        data.truncate(allowed);
        if (!DroppedTimer.isActive())
            DroppedTimer.start();
    }
    Deliver(data);
}

void NetworkCommPortDriver::Negotiated()
{
    const Rfc2217Codec::Agreement comPort = Telnet.ComPortState();
    const Rfc2217Codec::Agreement binary = Telnet.BinaryState();
    QString refusal;
    if (comPort == Rfc2217Codec::Agreement::Refused)
        refusal = QStringLiteral("the server refuses COM port control");
    else if (binary == Rfc2217Codec::Agreement::Refused)
        refusal = QStringLiteral("the server refuses binary transmission, which keeps the "
                                 "frames' bytes unchanged");
    if (!refusal.isEmpty()) {
        GiveUp(refusal);
        return;
    }
    if (State == Stage::Negotiating && comPort == Rfc2217Codec::Agreement::Agreed &&
        binary == Rfc2217Codec::Agreement::Agreed) {
        // The settings go ahead of every frame on the same connection, so the server applies
        // them before the first frame reaches the line. Line bytes from before are stale,
        // as the emptied buffers of a serial port that opens.
        ConnectTimer.stop();
        SendToServer(Rfc2217Codec::LineSettings());
        if (State != Stage::Negotiating)
            return;
        State = Stage::Open;
        emit Opened();
    }
}

void NetworkCommPortDriver::Settled()
{
    State = Stage::Open;
    emit Opened();
}

void NetworkCommPortDriver::Deliver(const QByteArray& data)
{
    for (qsizetype at = 0; at < data.size() && State == Stage::Open; at += MaxChunkSize)
        emit ReceiveData(data.mid(at, MaxChunkSize));
}

void NetworkCommPortDriver::TellDropped()
{
    DroppedTimer.stop();
    if (DroppedBytes == 0)
        return;
    emit Notice(Described(QStringLiteral("%1 received bytes dropped: they came faster than a "
                                         "9600-baud line carries")
                              .arg(std::exchange(DroppedBytes, 0))));
}

void NetworkCommPortDriver::SocketError(QAbstractSocket::SocketError)
{
    const QString reason = Socket->errorString();
    // Bytes that arrived before the connection broke are still delivered, once and in order.
    while (State == Stage::Open && Socket->bytesAvailable() > 0)
        SocketReadyRead();
    // A server that ends the connection as soon as it came up (as many do with a second client)
    // never gave a port.
    if (State == Stage::Settling)
        Fail(QStringLiteral("the server ended the connection before anything was sent (%1)")
                 .arg(reason));
    else
        GiveUp(reason);
}

void NetworkCommPortDriver::ConnectTimedOut()
{
    const QString seconds = Seconds(ConnectTimer.interval());
    if (State == Stage::Connecting)
        Fail(QStringLiteral("no connection within %1 s").arg(seconds));
    else if (Telnet.ComPortState() != Rfc2217Codec::Agreement::Agreed)
        Fail(QStringLiteral("no answer to the offer of COM port control within %1 s").arg(seconds));
    else
        Fail(QStringLiteral("no answer to the offer of binary transmission within %1 s")
                 .arg(seconds));
}

void NetworkCommPortDriver::WriteStalled()
{
    GiveUp(QStringLiteral("the server took no bytes for %1 s")
               .arg(Seconds(WriteStallTimer.interval())));
}

void NetworkCommPortDriver::GiveUp(const QString& reason)
{
    if (State == Stage::Open)
        LoseConnection(reason);
    else if (IsOpening())
        Fail(reason);
}

void NetworkCommPortDriver::Fail(const QString& reason)
{
    Failure = Described(reason);
    State = Stage::Closed;
    TellDropped();
    EndConnection(true);
    emit OpenFailed(Failure);
}

void NetworkCommPortDriver::LoseConnection(const QString& reason)
{
    // Until the next connection, an opening refused for its wait tells this reason.
    Failure = Described(reason);
    State = Stage::Closed;
    TellDropped();
    EndConnection(!Connected.isValid() || Connected.elapsed() < Times.longestRetryMs);
    emit DeviceLost(Failure);
}

void NetworkCommPortDriver::EndConnection(bool failed)
{
    ConnectTimer.stop();
    SettleTimer.stop();
    WriteStallTimer.stop();
    Socket->abort();
    if (failed) {
        RetryMs = RetryMs == 0 ? Times.firstRetryMs : std::min(2 * RetryMs, Times.longestRetryMs);
        SinceFailure.start();
    } else {
        RetryMs = 0;
    }
}

QString NetworkCommPortDriver::Described(const QString& reason) const
{
    return AddressText + QStringLiteral(": ") + reason;
}
