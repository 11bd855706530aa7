#include "ReceiveCoalescer.h"

#include <utility>

ReceiveCoalescer::ReceiveCoalescer(int gatherMs, QObject* parent) : QObject(parent)
{
    Gather.setSingleShot(true);
    Gather.setTimerType(Qt::PreciseTimer);
    Gather.setInterval(gatherMs);
    connect(&Gather, &QTimer::timeout, this, &ReceiveCoalescer::Flush);
}

void ReceiveCoalescer::Add(const QByteArray& bytes)
{
    Held += bytes;
    // Each chunk leaves the buffer before it is handed out: a handler that runs an event loop may
    // add bytes meanwhile, and they belong after it.
    while (Held.size() >= MaxChunkSize) {
        const QByteArray chunk = Held.first(MaxChunkSize);
        Held.remove(0, MaxChunkSize);
        Gather.stop();
        emit Chunk(chunk);
    }
    if (!Held.isEmpty() && !Gather.isActive())
        Gather.start();
}

void ReceiveCoalescer::Flush()
{
    Gather.stop();
    if (!Held.isEmpty())
        emit Chunk(std::exchange(Held, QByteArray()));
}

void ReceiveCoalescer::Discard()
{
    Gather.stop();
    Held.clear();
}
