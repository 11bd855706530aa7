// The window on a network port against serial device servers that misbehave, each on the loopback
// address in a thread of its own, while an operator queues a frame every 200 ms: the window keeps
// answering (no turn of its event loop takes longer than 0.5 s), the port holds no more bytes than
// one piece read and a few frames to send, the log on disk grows by a bounded amount, and the
// traffic log tells what happened. The process runs in a network of its own, where the test can
// pull the cable of a server (take the loopback interface down).

#include "ConfigHome.h"
#include "EventLoopWatch.h"
#include "FMain.h"
#include "Line.h"
#include "LineView.h"
#include "MisbehavingServer.h"
#include "NetworkCommPortDriver.h"
#include "PrivateNetwork.h"
#include "TcpKeepAlive.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <sys/socket.h>

namespace
{

constexpr int WaitMs = 10000;
constexpr qint64 LongestStallMs = 500;
const QByteArray Frame = QByteArray::fromHex("020001090000000000");

// The window with the network port of the address and port 1 chosen; the log on disk goes into a
// directory of its own.
struct Desk {
    QTemporaryDir logDirectory;
    TFormMain form;
    EventLoopWatch watch;
    QTimer clicks;

    Desk(const QString& address, const NetworkPortTimes& times) : form(Options(address, times))
    {
        form.TimerStartup->stop();
        form.SetComPortIndex(1);
        watch.Watch(form.findChild<QTcpSocket*>());
        clicks.setInterval(200);
        QObject::connect(&clicks, &QTimer::timeout, [this] { form.Line->QueueFrame(Frame); });
        clicks.start();
    }
    QStringList LogLines() const { return LineView::Lines(form.MemoLog); }
    qsizetype Count(const QString& start) const
    {
        const QStringList lines = LogLines();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const QString& line) { return line.startsWith(start); });
    }
    qint64 DiskLogBytes() const
    {
        qint64 bytes = 0;
        for (const QFileInfo& file : QDir(logDirectory.path()).entryInfoList(QDir::Files))
            bytes += file.size();
        return bytes;
    }

private:
    TFormMainOptions Options(const QString& address, const NetworkPortTimes& times)
    {
        TFormMainOptions options;
        options.port = std::make_unique<NetworkCommPortDriver>(address, nullptr, times);
        options.logDirectory = logDirectory.path();
        options.message = [](TMessageKind, const QString&) {};
        options.confirm = [](const QString&) { return false; };
        return options;
    }
};

int SocketOption(qintptr descriptor, int level, int name)
{
    int value = 0;
    socklen_t size = sizeof value;
    getsockopt(int(descriptor), level, name, &value, &size);
    return value;
}

} // namespace

Q_DECLARE_METATYPE(MisbehavingServer::Behaviour)

class TestMisbehavingServers : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;
    bool ownNetwork;

public:
    explicit TestMisbehavingServers(bool ownNetwork) : ownNetwork(ownNetwork) {}

private slots:
    void cleanup()
    {
        if (ownNetwork)
            PrivateNetwork::SetLoopbackUp(true);
    }

    // Servers that send without end: the connection is dropped after the flood time, and what it
    // sent never piles up in the port, the window or the log on disk.
    void serverThatSendsWithoutEnd_data()
    {
        QTest::addColumn<QByteArray>("scheme");
        QTest::addColumn<MisbehavingServer::Behaviour>("behaviour");
        QTest::addColumn<bool>("lineData"); // whether what it sends is line data
        // Every request drew its refusal, which piled up unsent while the server read nothing.
        QTest::newRow("asks for an option without end, reads nothing")
            << QByteArray("rfc2217")
            << MisbehavingServer::Behaviour(MisbehavingServer::AskForEchoWithoutEnd) << false;
        QTest::newRow("random bytes as fast as it can")
            << QByteArray("tcp") << MisbehavingServer::Behaviour(MisbehavingServer::Flood) << true;
    }
    void serverThatSendsWithoutEnd()
    {
        QFETCH(QByteArray, scheme);
        QFETCH(MisbehavingServer::Behaviour, behaviour);
        QFETCH(bool, lineData);

        MisbehavingServer server(behaviour);
        const QString address = server.Address(scheme.constData());
        NetworkPortTimes times;
        times.floodMs = 1000;
        Desk desk(address, times);
        const QString lost = "PORT LOST: " + address +
                             ": sends faster than a 9600-baud line can: not a projector line?";
        QTRY_VERIFY_WITH_TIMEOUT(desk.Count(lost) == 1, WaitMs);

        QVERIFY2(desk.watch.LongestStallMs() < LongestStallMs,
                 qPrintable(QString::number(desk.watch.LongestStallMs())));
        QVERIFY2(desk.watch.PeakHeldBytes() <=
                     NetworkCommPortDriver::ReadPieceBytes + NetworkCommPortDriver::MaxUnsentBytes,
                 qPrintable(QString::number(desk.watch.PeakHeldBytes())));
        // What was dropped is told in a line, not shown.
        QCOMPARE(desk.Count("PORT: " + address + ": ") > 0, lineData);
        QTRY_VERIFY_WITH_TIMEOUT(desk.DiskLogBytes() > 0, WaitMs);
        QVERIFY2(desk.DiskLogBytes() < 200000, qPrintable(QString::number(desk.DiskLogBytes())));
    }

    // A server that closes every connection at once (as many do with a second client): the port
    // did not open, the frames are not sent, and the attempts wait longer and longer.
    void serverThatClosesAtOnce()
    {
        MisbehavingServer server([](QTcpSocket&, const std::atomic_bool&) {});
        const QString address = server.Address("tcp");
        Desk desk(address, {});
        QTRY_VERIFY_WITH_TIMEOUT(desk.Count(">* ") >= 10, WaitMs);

        // The system completes a connection before the server's thread takes it: on a loaded
        // machine a frame may go out before the server closes, and that connection ends as a lost
        // port. Every other one ends before anything was sent, as a port that did not open.
        QCOMPARE(desk.Count("PORT LOST"), desk.Count("> "));
        QVERIFY(desk.Count("> ") < server.Connections());
        QCOMPARE(desk.Count("PORT: cannot open " + address +
                            ": the server ended the connection before anything was sent"),
                 1);
        // Ten frames take about 2 s: attempts at once and after waits of 0.5 and 1 s.
        QVERIFY2(server.Connections() <= 4, qPrintable(QString::number(server.Connections())));
        QVERIFY(desk.watch.LongestStallMs() < LongestStallMs);
    }

    // A server whose cable is pulled: while the line is in use, the bytes sent go unacknowledged,
    // and the port is lost within the write time; while it is idle, the keep-alive probes go
    // unanswered, and the port is lost after the idle time and the probes. Either way instead of
    // staying open for minutes.
    void serverWhoseCableIsPulled_data()
    {
        QTest::addColumn<bool>("idle");
        QTest::addColumn<int>("lostWithinMs");
        QTest::newRow("while the line is in use") << false << 4000;
        QTest::newRow("while the line is idle")
            << true
            << (TcpKeepAlive::IdleSeconds +
                TcpKeepAlive::ProbeCount * TcpKeepAlive::ProbeIntervalSeconds + 2) *
                   1000;
    }
    void serverWhoseCableIsPulled()
    {
        QFETCH(bool, idle);
        QFETCH(int, lostWithinMs);
        if (!ownNetwork)
            QSKIP("this system gives the test no network of its own");
        MisbehavingServer server(MisbehavingServer::AcknowledgeEvery(Frame.size()));
        const QString address = server.Address("tcp");
        NetworkPortTimes times;
        times.writeStallMs = 1000;
        Desk desk(address, times);
        QTRY_VERIFY_WITH_TIMEOUT(desk.Count("< ACK") > 0, WaitMs);

        // Keep-alive probes watch the quiet connection.
        const qintptr descriptor = desk.form.findChild<QTcpSocket*>()->socketDescriptor();
        QCOMPARE(SocketOption(descriptor, SOL_SOCKET, SO_KEEPALIVE), 1);
        QCOMPARE(SocketOption(descriptor, IPPROTO_TCP, TCP_KEEPIDLE), TcpKeepAlive::IdleSeconds);
        QCOMPARE(SocketOption(descriptor, IPPROTO_TCP, TCP_KEEPINTVL),
                 TcpKeepAlive::ProbeIntervalSeconds);

        if (idle) {
            desk.clicks.stop();
            QTRY_VERIFY_WITH_TIMEOUT(desk.form.Line->AwaitedAnswers() == 0 &&
                                         LineView::LineCount(desk.form.MemoSendQueue) == 0,
                                     WaitMs);
        }
        QVERIFY(PrivateNetwork::SetLoopbackUp(false));
        QTRY_VERIFY_WITH_TIMEOUT(desk.Count("PORT LOST: " + address + ": ") == 1, lostWithinMs);
        QVERIFY(desk.watch.LongestStallMs() < LongestStallMs);
    }
};

int main(int argc, char* argv[])
{
    // Before the first thread starts.
    const bool ownNetwork = PrivateNetwork::Enter();
    QApplication application(argc, argv);
    TestMisbehavingServers test(ownNetwork);
    return QTest::qExec(&test, argc, argv);
}

#include "test_misbehavingservers.moc"
