#pragma once

// The owner's end of a tunnel (TunnelMessages.h): a program served by the owner of a line runs
// its own line over it. Each frame the client sends is queued on the owner's line with the
// client's origin, between the owner's own frames; the bytes that the owner's line receives
// while a frame of the client is the last one sent (from that frame going out until the next
// frame of anybody goes out: its acknowledgement and the answer record or block after it) go
// back to the client, and no others, so that the client's own line reads only its projector's
// answers. Every line of the owner's traffic log goes to the client too.
//
// The tunnel is bounded: a client with more than WaitingFramesLimit frames waiting in the send
// queue (its line sends one at a time), a frame that is no hex or longer than FrameLimit bytes,
// and a message that is none of the tunnel's end the channel, after telling the client why.
// When the channel ends, for whatever reason, the client's frames still waiting in the send
// queue stay and go out in their turn: a frame waiting may be the block of a block write whose
// head went out already, and taking it away would leave the projector half written; there are
// at most WaitingFramesLimit of them, each done within the line's time-out, and the line can
// take none of them away without the owner's own.

#include <QObject>
#include <QSet>
#include <QString>

class QJsonObject;
class TLine;
class TOwnerChannel;

class TLineTunnel : public QObject
{
    Q_OBJECT
public:
    static constexpr int WaitingFramesLimit = 32;
    static constexpr qsizetype FrameLimit = 512;

    // Serves the client at the other end of channel, whose welcome has been sent, on line;
    // origin names the client in the traffic log ("quorvane 1234"). The line and the channel
    // must outlive the tunnel.
    TLineTunnel(TLine& line, TOwnerChannel& channel, QString origin, QObject* parent = nullptr);

    // The block program or scan that the client says it runs on the line, in words; empty while
    // none. One block program or scan runs on a line at a time: the owner starts none of its own
    // meanwhile.
    const QString& ClientRunning() const { return Running; }
    // Tells the client the block program or scan that another runs on the line (empty: none), so
    // that it starts none of its own meanwhile.
    void TellBusy(const QString& words);

signals:
    void ClientRunningChanged();

private:
    void TakeMessage(const QJsonObject& message);
    void NoteFrameSent(int n);
    void ForwardChunk(const QByteArray& chunk);
    // Tells the client why, and ends the channel.
    void End(const QString& why);
    // The channel has ended: nothing more goes to the client.
    void Detach();

    TLine& Line;
    TOwnerChannel& Channel;
    const QString Origin;
    // The numbers of the client's frames in the line's send queue.
    QSet<int> Waiting;
    // A frame of the client was the last one sent: what the line receives now answers it.
    bool AnsweringClient = false;
    QString Running;
    QString ToldBusy;
};
