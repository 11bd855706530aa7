#include "PjlinkConnection.h"

#include "FaceAddresses.h"
#include "PjlinkAuthentication.h"
#include "PjlinkLine.h"

#include <QDateTime>
#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>

namespace
{
// Answers not yet taken by the controller beyond which the connection takes no more lines.
constexpr qint64 UnsentLimit = 4 * Pjlink::LineLimit;
} // namespace

TPjlinkConnection::TPjlinkConnection(QTcpSocket* socket, int projector, const QByteArray& password,
                                     TRemoteDesk& desk, const TPjlinkLimits& limits,
                                     QObject* parent)
    : QObject(parent), Socket(socket), ProjectorAddress(projector), Password(password), Desk(desk),
      Limits(limits), Random(password.isEmpty() ? QByteArray() : PjlinkRandom()),
      Authenticated(password.isEmpty())
{
    Socket->setParent(this);
    Socket->setReadBufferSize(Pjlink::LineLimit);
    Who.address = ClientAddress(Socket->peerAddress());
    Who.kind = QStringLiteral("pjlink %1").arg(ProjectorAddress);
    Who.since = QDateTime::currentDateTimeUtc();

    Idle.setSingleShot(true);
    Idle.setInterval(Limits.IdleMs);
    connect(&Idle, &QTimer::timeout, this, &TPjlinkConnection::Close);
    connect(Socket, &QTcpSocket::readyRead, this, &TPjlinkConnection::Serve);
    connect(Socket, &QTcpSocket::bytesWritten, this, &TPjlinkConnection::Serve);
    connect(Socket, &QTcpSocket::disconnected, this, &TPjlinkConnection::Ended);

    Socket->write(PjlinkGreeting(Random));
    Idle.start();
    Serve();
}

TPjlinkConnection::~TPjlinkConnection()
{
    // The socket goes with the connection: its end is not told.
    Socket->disconnect(this);
    if (Run != 0)
        Desk.Forget(Run);
}

void TPjlinkConnection::Close()
{
    if (Closing)
        return;
    Closing = true;
    Idle.stop();
    if (Run != 0) {
        Desk.Forget(Run);
        Run = 0;
    }
    if (Socket->state() == QAbstractSocket::UnconnectedState) {
        QTimer::singleShot(0, this, &TPjlinkConnection::Ended);
        return;
    }
    Socket->disconnectFromHost();
    // A controller that does not take what is left to send keeps its place no longer.
    QTimer::singleShot(Limits.IdleMs, this, [this] { Socket->abort(); });
}

void TPjlinkConnection::Serve()
{
    while (!Closing) {
        ReadLines();
        if (Run != 0 || Socket->bytesToWrite() > UnsentLimit)
            return;
        if (!Waiting.isEmpty()) {
            TakeLine(Waiting.takeFirst());
        } else {
            // A line too long is refused in its turn, after the lines before it.
            if (Overlong)
                Refuse(QStringLiteral("a line longer than %1 bytes").arg(Pjlink::LineLimit));
            return;
        }
    }
}

void TPjlinkConnection::ReadLines()
{
    char byte = 0;
    while (!Overlong && Waiting.size() < Limits.WaitingLines && Socket->getChar(&byte)) {
        // The first line carries the password's digest before its command.
        const int longest =
            Pjlink::LineLimit - 1 + (FirstLine && !Authenticated ? Pjlink::DigestLength : 0);
        if (byte == Pjlink::LineEnd) {
            if (!Partial.isEmpty()) {
                Waiting.append(Partial);
                Partial.clear();
                FirstLine = false;
                Idle.start();
            }
        } else if (byte == '\n' && Partial.isEmpty()) {
            // The line feed of a controller that ends its lines with both.
        } else if (Partial.size() == longest) {
            Overlong = true;
        } else {
            Partial.append(byte);
        }
    }
}

void TPjlinkConnection::TakeLine(QByteArray line)
{
    if (!Authenticated) {
        if (!PjlinkDigestMatches(line.left(Pjlink::DigestLength), Random, Password)) {
            RefusePassword();
            return;
        }
        Authenticated = true;
        line.remove(0, Pjlink::DigestLength);
        if (line.isEmpty())
            return;
    }
    const std::optional<TPjlinkCommand> command = ParsePjlinkCommand(line);
    if (!command) {
        Refuse(QStringLiteral("not a PJLink command line"));
        return;
    }
    const TPjlinkStep step = PjlinkStep(*command, ProjectorAddress, Desk);
    if (step.Request.isEmpty()) {
        Answer(*command, step.Answer);
        return;
    }
    if (step.Switches)
        Desk.Log(LogPrefix() + ' ' + QString::fromLatin1(command->Body + ' ' + command->Parameter));
    QPointer<TPjlinkConnection> self(this);
    const TRemoteDesk::TStart start = Desk.Start(
        step.Request, QStringLiteral("pjlink %1 %2").arg(ProjectorAddress).arg(Who.address),
        [self](const TRemoteRunEvent& event) {
            if (self)
                self->RunEvent(event);
        });
    if (start.refusal != TRemoteDesk::TStart::Refusal::None) {
        Answer(*command, PjlinkRefusalAnswer(start.refusal));
        return;
    }
    Run = start.run;
    RunCommand = *command;
    RunAnswered = step.Answered;
    RunResult = QJsonObject();
    RunClosing.clear();
}

void TPjlinkConnection::RunEvent(const TRemoteRunEvent& event)
{
    if (Run == 0)
        return;
    switch (event.kind) {
    case TRemoteRunEvent::Kind::Result:
        RunResult = event.object;
        break;
    case TRemoteRunEvent::Kind::Closing:
        RunClosing = event.object.value(QStringLiteral("result")).toString();
        break;
    case TRemoteRunEvent::Kind::Finished: {
        Run = 0;
        // A run that ended before its projector had a result tells how in its closing.
        const QJsonObject result =
            RunResult.isEmpty() ? QJsonObject{{QStringLiteral("result"), RunClosing}} : RunResult;
        Answer(RunCommand, RunAnswered(result));
        Serve();
        break;
    }
    case TRemoteRunEvent::Kind::Warning:
    case TRemoteRunEvent::Kind::Progress:
        break;
    }
}

void TPjlinkConnection::Answer(const TPjlinkCommand& command, const QByteArray& parameter)
{
    Socket->write(PjlinkAnswerLine(command, parameter));
    Idle.start();
}

void TPjlinkConnection::RefusePassword()
{
    emit Refused(LogPrefix() + QStringLiteral(": wrong password"));
    emit WrongPassword();
    Closing = true;
    Idle.stop();
    QTimer::singleShot(Limits.WrongPasswordAnswerMs, this, [this] {
        Socket->write(Pjlink::AuthorizationError + Pjlink::LineEnd);
        Socket->disconnectFromHost();
    });
}

void TPjlinkConnection::Refuse(const QString& why)
{
    emit Refused(LogPrefix() + QStringLiteral(": closed: ") + why);
    Close();
}

QString TPjlinkConnection::LogPrefix() const
{
    return QStringLiteral("[pjlink] %1: projector %2").arg(Who.address).arg(ProjectorAddress);
}
