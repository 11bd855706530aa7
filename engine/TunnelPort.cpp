#include "TunnelPort.h"

#include "OwnerChannel.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QLocalSocket>
#include <utility>

namespace
{

// The most bytes one ReceiveData carries.
constexpr qsizetype ChunkLimit = 2048;

} // namespace

TTunnelPort::TTunnelPort(QString socketName, QString program, QObject* parent)
    : CommPortDriver(parent), SocketName(std::move(socketName)), Program(std::move(program))
{
    WelcomeWait.setSingleShot(true);
    connect(&WelcomeWait, &QTimer::timeout, this, [this] {
        FailOpening(QStringLiteral("no welcome within %1 s").arg(WelcomeWaitMs / 1000));
    });
}

void TTunnelPort::Open()
{
    if (Channel)
        return;
    OwnerEnd.clear();
    auto* socket = new QLocalSocket;
    Channel = new TOwnerChannel(socket, this);
    connect(Channel, &TOwnerChannel::Connected, this, [this] {
        Channel->Send(TunnelMessages::Hello(Program, QCoreApplication::applicationPid()));
    });
    connect(Channel, &TOwnerChannel::Received, this, &TTunnelPort::TakeMessage);
    connect(Channel, &TOwnerChannel::Ended, this, &TTunnelPort::ChannelEnded);
    WelcomeWait.start(WelcomeWaitMs);
    // A socket that cannot connect may end the channel before this returns.
    socket->connectToServer(SocketName);
}

void TTunnelPort::Write(const QByteArray& bytes)
{
    if (PortIsOpen)
        Channel->Send(TunnelMessages::Frame(bytes));
}

void TTunnelPort::TellRunning(const QString& words)
{
    if (PortIsOpen)
        Channel->Send(TunnelMessages::Running(words));
}

void TTunnelPort::Close()
{
    DropChannel();
}

QString TTunnelPort::OpenDeviceName() const
{
    if (!PortIsOpen)
        return QString();
    return QStringLiteral("%1 through %2 (process %3)").arg(Owner.Line, Owner.Owner).arg(Owner.Pid);
}

void TTunnelPort::TakeMessage(const QJsonObject& message)
{
    using namespace TunnelMessages;
    if (!PortIsOpen) {
        if (const std::optional<TWelcome> welcome = WelcomeOf(message)) {
            WelcomeWait.stop();
            Owner = *welcome;
            PortIsOpen = true;
            emit Opened();
        } else if (message.contains(RefusedKey)) {
            FailOpening(QStringLiteral("refused: ") + message.value(RefusedKey).toString());
        } else {
            FailOpening(QStringLiteral("an answer that is no welcome"));
        }
        return;
    }
    if (message.contains(BytesKey)) {
        const std::optional<QByteArray> bytes = HexValue(message, BytesKey);
        if (!bytes) {
            Lose(QStringLiteral("the owner of the line sent bytes that are no hex"));
            return;
        }
        for (qsizetype at = 0; at < bytes->size() && PortIsOpen; at += ChunkLimit)
            emit ReceiveData(bytes->mid(at, ChunkLimit));
    } else if (message.contains(LogKey)) {
        emit OwnerLogLine(message.value(LogKey).toString());
    } else if (message.contains(EndedKey)) {
        OwnerEnd = message.value(EndedKey).toString();
    } else if (message.contains(BusyKey)) {
        Busy = message.value(BusyKey).toString();
    }
}

void TTunnelPort::ChannelEnded(const QString& why)
{
    if (PortIsOpen)
        Lose(QStringLiteral("the owner of the line ended: ") + (OwnerEnd.isEmpty() ? why : OwnerEnd));
    else
        FailOpening(why);
}

void TTunnelPort::DropChannel()
{
    WelcomeWait.stop();
    PortIsOpen = false;
    Busy.clear();
    if (!Channel)
        return;
    Channel->disconnect(this);
    Channel->End(QStringLiteral("the line was closed"));
    // The channel may be telling of its end right now.
    Channel->deleteLater();
    Channel = nullptr;
}

void TTunnelPort::FailOpening(const QString& why)
{
    DropChannel();
    emit OpenFailed(QStringLiteral("the owner of the line (%1): %2").arg(SocketName, why));
}

void TTunnelPort::Lose(const QString& reason)
{
    DropChannel();
    emit DeviceLost(reason);
}
