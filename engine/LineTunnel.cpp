/*
 * Carries a client's frames from its channel into the line's send queue and brings the line's
 * answers back. A frame message is checked, its number is noted in Waiting and it is queued; when
 * the line reports a frame sent, that number decides whether the chunks received from then on go
 * to the client. A message that breaks a bound ends the channel, whose Ended signal then detaches
 * the tunnel from both sides.
 */
#include "LineTunnel.h"

#include "Line.h"
#include "OwnerChannel.h"
#include "TunnelMessages.h"

#include <utility>

TLineTunnel::TLineTunnel(TLine& line, TOwnerChannel& channel, QString origin, QObject* parent)
    : QObject(parent), Line(line), Channel(channel), Origin(std::move(origin))
{
    connect(&Channel, &TOwnerChannel::Received, this, &TLineTunnel::TakeMessage);
    connect(&Channel, &TOwnerChannel::Ended, this, &TLineTunnel::Detach);
    connect(&Line, &TLine::FrameSent, this, &TLineTunnel::NoteFrameSent);
    connect(&Line, &TLine::FrameNotSent, this, [this](int n) { Waiting.remove(n); });
    connect(&Line, &TLine::SendQueueCleared, this, [this] { Waiting.clear(); });
    // Both ends belong to the range: first 4 and last 6 forget 4, 5 and 6.
    connect(&Line, &TLine::QueuedFramesDropped, this, [this](int first, int last) {
        Waiting.removeIf([first, last](int n) { return n >= first && n <= last; });
    });
    connect(&Line, &TLine::ChunkReceived, this, &TLineTunnel::ForwardChunk);
    connect(&Line, &TLine::LogLine, this,
            [this](const QString& text) { Channel.Send(TunnelMessages::Log(text)); });
    // A channel that ended before the connections above were made has already told so, and Ended
    // would not come again to detach the tunnel.
    if (!Channel.IsOpen())
        Detach();
}

void TLineTunnel::TakeMessage(const QJsonObject& message)
{
    using namespace TunnelMessages;
    if (const QJsonValue running = message.value(RunningKey); running.isString()) {
        // Words for the owner's refusals and status: a line, not a book.
        Running = running.toString().left(200);
        emit ClientRunningChanged();
        return;
    }
    if (!message.contains(FrameKey)) {
        End(QStringLiteral("a message that is no frame"));
        return;
    }
    const std::optional<QByteArray> frame = HexValue(message, FrameKey);
    if (!frame || frame->isEmpty()) {
        End(QStringLiteral("a frame that is no hex"));
        return;
    }
    if (frame->size() > FrameLimit) {
        End(QStringLiteral("a frame longer than %1 bytes").arg(FrameLimit));
        return;
    }
    // Checked before the insertion: with 32 waiting, the next frame ends the channel and is not
    // queued.
    if (Waiting.size() >= WaitingFramesLimit) {
        End(QStringLiteral("more than %1 frames waiting in the send queue").arg(WaitingFramesLimit));
        return;
    }
    // The line may send the frame before QueueFrame returns.
    Waiting.insert(Line.LastQueuedFrame() + 1);
    Line.QueueFrame(*frame, Origin);
}

void TLineTunnel::TellBusy(const QString& words)
{
    // ToldBusy starts empty, so empty words are not sent before any others were.
    if (words == ToldBusy)
        return;
    ToldBusy = words;
    Channel.Send(TunnelMessages::Busy(words));
}

void TLineTunnel::NoteFrameSent(int n)
{
    // True only if n was one of the client's; the next frame of anybody else turns the forwarding
    // off again.
    AnsweringClient = Waiting.remove(n);
}

void TLineTunnel::ForwardChunk(const QByteArray& chunk)
{
    if (AnsweringClient)
        Channel.Send(TunnelMessages::Bytes(chunk));
}

void TLineTunnel::End(const QString& why)
{
    // The reason goes first, since nothing can be sent once the channel has ended.
    Channel.Send(TunnelMessages::Ended(why));
    Channel.End(why);
}

void TLineTunnel::Detach()
{
    Line.disconnect(this);
    Channel.disconnect(this);
    AnsweringClient = false;
    Waiting.clear();
    if (!Running.isEmpty()) {
        Running.clear();
        emit ClientRunningChanged();
    }
}
