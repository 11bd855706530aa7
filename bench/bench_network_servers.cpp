// The main window on a network port against a serial device server that misbehaves, one case per
// run. The window queues a frame every 200 ms for the given time, as an operator clicking would.
//
//   bench_network_servers CASE [seconds]     (default 20)
//
//   refuses-reading  rfc2217://, agrees to everything, then asks for option 1 (echo) without end
//                    and never reads
//   flood            tcp://, random bytes as fast as it can
//   accept-close     tcp://, closes every connection as soon as it accepted it
//   dead             tcp://, answers every frame with ACK; after 2 s its cable is pulled (the
//                    loopback interface of a network of the benchmark's own goes down)
//
// It prints the longest stall of the event loop, the most bytes the socket held (received and not
// read, and waiting to be sent), the process's peak resident memory, how fast the day's log file
// grew, the connections the server accepted, and the traffic log's port lines. A stall over 60 s
// ends the run with what was measured until then.

#include "CommPortDrivers.h"
#include "ConfigHome.h"
#include "EventLoopWatch.h"
#include "FMain.h"
#include "Line.h"
#include "MisbehavingServer.h"
#include "PrivateNetwork.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>
#include <thread>

namespace
{

constexpr int StallLimitMs = 60000;
constexpr int PullCableAfterMs = 2000;
const QByteArray Frame = QByteArray::fromHex("020001090000000000");

MisbehavingServer::Behaviour BehaviourOf(const QString& name)
{
    if (name == "refuses-reading")
        return MisbehavingServer::AskForEchoWithoutEnd;
    if (name == "flood")
        return MisbehavingServer::Flood;
    if (name == "accept-close")
        return [](QTcpSocket&, const std::atomic_bool&) {};
    if (name == "dead")
        return MisbehavingServer::AcknowledgeEvery(Frame.size());
    return {};
}

qint64 FileBytes(const QString& directory)
{
    qint64 bytes = 0;
    for (const QFileInfo& file : QDir(directory).entryInfoList(QDir::Files))
        bytes += file.size();
    return bytes;
}

QByteArray LogText(const QString& directory)
{
    QByteArray text;
    for (const QFileInfo& file : QDir(directory).entryInfoList(QDir::Files)) {
        QFile log(file.filePath());
        if (log.open(QIODevice::ReadOnly))
            text += log.readAll();
    }
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    const QString caseName = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const MisbehavingServer::Behaviour behaviour = BehaviourOf(caseName);
    if (!behaviour) {
        std::fprintf(stderr, "usage: bench_network_servers refuses-reading|flood|accept-close|dead "
                             "[seconds]\n");
        return 2;
    }
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const bool dead = caseName == "dead";
    if (dead && !PrivateNetwork::Enter()) {
        std::fprintf(stderr, "this system gives the benchmark no network of its own\n");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TemporaryConfigHome configHome;
    QApplication application(argc, argv);
    QTemporaryDir logDirectory;
    MisbehavingServer server(behaviour);
    const QString scheme = caseName == "refuses-reading" ? "rfc2217" : "tcp";

    EventLoopWatch watch;
    const auto start = std::chrono::steady_clock::now();
    qint64 lostAfterPullMs = -1;
    auto report = [&](const char* end) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const QByteArray log = LogText(logDirectory.path());
        std::printf("%s, %d s%s\n", qPrintable(caseName), seconds, end);
        std::printf("  longest event-loop stall   %lld ms\n", qlonglong(watch.LongestStallMs()));
        std::printf("  peak bytes held for socket %lld\n", qlonglong(watch.PeakHeldBytes()));
        std::printf("  peak resident memory       %ld MB\n", usage.ru_maxrss / 1024);
        std::printf("  disk log                   %.1f kB/s\n",
                    double(FileBytes(logDirectory.path())) / 1000.0 / elapsed);
        std::printf("  connections                %d\n", server.Connections());
        std::printf("  log lines: \"PORT LOST\" %lld, \"PORT: cannot open\" %lld, \">* \" %lld, "
                    "\"> \" %lld\n",
                    qlonglong(log.count("] PORT LOST")),
                    qlonglong(log.count("] PORT: cannot open")), qlonglong(log.count("] >* ")),
                    qlonglong(log.count("] > ")));
        if (dead)
            std::printf("  port lost after the cable   %s\n",
                        lostAfterPullMs < 0 ? "never"
                                            : qPrintable(QString::number(lostAfterPullMs) + " ms"));
        std::fflush(stdout);
    };
    std::atomic_bool finished = false;
    std::thread watchdog([&] {
        while (!finished) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (watch.LongestStallMs() > StallLimitMs) {
                report(" (ended by a stall over 60 s)");
                std::_Exit(0);
            }
        }
    });

    {
        TFormMainOptions options;
        options.port = CreateCommPortDriver(server.Address(qPrintable(scheme)));
        options.logDirectory = logDirectory.path();
        options.message = [](TMessageKind, const QString&) {};
        options.confirm = [](const QString&) { return false; };
        TFormMain form(std::move(options));
        form.TimerStartup->stop();
        form.SetComPortIndex(1);
        watch.Watch(form.findChild<QTcpSocket*>());

        QTimer clicks;
        clicks.setInterval(200);
        QObject::connect(&clicks, &QTimer::timeout, [&] { form.Line->QueueFrame(Frame); });
        clicks.start();
        QElapsedTimer pulled;
        if (dead) {
            QTimer::singleShot(PullCableAfterMs, [&] {
                PrivateNetwork::SetLoopbackUp(false);
                pulled.start();
            });
            QObject::connect(form.MemoLog, &QPlainTextEdit::textChanged, [&] {
                if (pulled.isValid() && lostAfterPullMs < 0 &&
                    form.MemoLog->toPlainText().startsWith("PORT LOST"))
                    lostAfterPullMs = pulled.elapsed();
            });
        }
        QTest::qWait(seconds * 1000);
    }
    finished = true;
    watchdog.join();
    report("");
    return 0;
}
