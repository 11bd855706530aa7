#pragma once

// Gathers received bytes into chunks of a readable size for the data event. A USB adapter hands
// over a few bytes every few milliseconds; one chunk per handover would give the traffic log a line
// for every few bytes. Instead the first byte of a chunk starts a wait (GatherMs), and the chunk
// goes out when that wait is over or when MaxChunkSize bytes are held, whichever comes first.
// Every byte goes out once and in order. No timer runs while no bytes are held.

#include <QByteArray>
#include <QObject>
#include <QTimer>

class ReceiveCoalescer : public QObject
{
    Q_OBJECT
public:
    // Just under the send tick's 50 ms: gathering then delays an acknowledgement by at most one
    // send tick, whatever the phase of the tick.
    static constexpr int GatherMs = 45;
    static constexpr qsizetype MaxChunkSize = 2048;

    // A test that shortens the program's timers may shorten the wait alike.
    explicit ReceiveCoalescer(int gatherMs = GatherMs, QObject* parent = nullptr);

    // Bytes just received, in the order of the line.
    void Add(const QByteArray& bytes);
    // Hands out what is held now, without waiting (the device is going away).
    void Flush();
    // Forgets what is held (the port is closed or emptied).
    void Discard();

signals:
    // 1..MaxChunkSize bytes.
    void Chunk(const QByteArray& chunk);

private:
    QByteArray Held;
    QTimer Gather;
};
