#pragma once

// Watches the thread's event loop while a test or benchmark waits: the longest time between two of
// its turns (how long the window would not have answered), and the most bytes that a socket held
// (received and not read, and waiting to be sent), sampled every millisecond. The figures may be
// read from another thread, which can so tell a stall that has not ended yet.

#include <algorithm>
#include <atomic>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

class EventLoopWatch
{
public:
    EventLoopWatch()
    {
        Turn.setInterval(1);
        Turn.setTimerType(Qt::PreciseTimer);
        QObject::connect(&Turn, &QTimer::timeout, [this] { Look(); });
        Clock.start();
        Turn.start();
    }

    // The socket whose bytes are sampled; it may come and go.
    void Watch(QTcpSocket* socket) { Socket = socket; }

    qint64 LongestStallMs() const { return std::max(Longest.load(), Clock.elapsed() - Last); }
    qint64 PeakHeldBytes() const { return PeakHeld; }

private:
    void Look()
    {
        const qint64 now = Clock.elapsed();
        Longest = std::max(Longest.load(), now - Last);
        Last = now;
        if (Socket)
            PeakHeld = std::max(PeakHeld.load(), Socket->bytesAvailable() + Socket->bytesToWrite());
    }

    QTimer Turn;
    QElapsedTimer Clock;
    QPointer<QTcpSocket> Socket;
    std::atomic<qint64> Last = 0;
    std::atomic<qint64> Longest = 0;
    std::atomic<qint64> PeakHeld = 0;
};
