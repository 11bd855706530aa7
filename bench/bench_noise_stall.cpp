// The window's longest stall while noise arrives on the line: the main window (its "Config" page
// with the traffic log in view) on its real serial port over a pseudo-terminal, and the far end
// writing a burst of random bytes (seed 20) as fast as the pseudo-terminal takes them, in two
// situations: a scan of the line running, and a frame sent whose acknowledgement never comes
// (every byte is then taken as a wrong acknowledgement). A heartbeat timer of 5 ms in the
// window's thread notes the longest gap between two of its beats, from the start of the burst
// until the window has received its last byte: the longest time the window could not repaint or
// take a click.
//
//   bench_noise_stall [kibibytes] [bursts]   (defaults 64 and 5; headless unless QT_QPA_PLATFORM
//                                             is set)

#include "CommPortDriver.h"
#include "ConfigHome.h"
#include "Desk.h"
#include "FMain.h"
#include "Line.h"
#include "PortSettings.h"
#include "PseudoTerminal.h"
#include "SettingsStore.h"
#include "UBarco.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <thread>

namespace
{

constexpr int HeartbeatMs = 5;

struct Burst {
    double longestGapMs = 0;
    double takenMs = 0; // from the first byte written to the last byte received
};

Burst MeasureBurst(TFormMain& form, PseudoTerminal& line, const QByteArray& noise, bool scan)
{
    qsizetype received = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&form.Line->Port(), &CommPortDriver::ReceiveData,
                         [&received](const QByteArray& chunk) { received += chunk.size(); });
    QElapsedTimer clock;
    qint64 lastBeat = 0;
    qint64 longestGap = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastBeat);
        lastBeat = now;
    });
    if (scan && !form.StartScan())
        qFatal("the scan did not start");
    if (!scan)
        form.Line->QueueFrame(UBarco::BuildCommand(1, UBarco::Cmd::KeyAdjust, 0, 0, 0, 0));
    clock.start();
    heartbeat.start(HeartbeatMs);
    std::thread writer([&line, &noise] {
        if (!line.Write(noise, 60000))
            qFatal("the far end could not write the burst");
    });
    if (!QTest::qWaitFor([&] { return received >= noise.size(); }, 300000))
        qFatal("the window did not receive the burst");
    const qint64 taken = clock.nsecsElapsed();
    const qint64 end = taken;
    longestGap = std::max(longestGap, end - lastBeat);
    writer.join();
    heartbeat.stop();
    QObject::disconnect(counting);
    form.CancelScan();
    if (!QTest::qWaitFor([&form] { return !form.Desk->ScanRun(); }, 60000))
        qFatal("the scan did not end");
    // The frame's wait and what the burst left held end in the link's time-out.
    if (!QTest::qWaitFor(
            [&form] {
                return form.Line->AwaitedAnswers() == 0 && form.Line->HeldBytes().isEmpty();
            },
            60000))
        qFatal("the link did not become idle");
    return {double(longestGap) / 1e6, double(taken) / 1e6};
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TemporaryConfigHome configHome;
    QApplication application(argc, argv);
    const int kibibytes = argc > 1 ? std::atoi(argv[1]) : 64;
    const int bursts = argc > 2 ? std::atoi(argv[2]) : 5;

    PseudoTerminal line;
    if (!line.IsOpen())
        qFatal("no pseudo-terminal");
    PointCom1At(*OpenSettingsStore(), line.SlavePath());

    TFormMain form;
    form.PageControl1->setCurrentWidget(form.TabSheet1);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        qFatal("the window was not shown");
    // A first frame opens the port; its acknowledgement ends the wait.
    form.Line->QueueFrame(UBarco::BuildCommand(1, UBarco::Cmd::KeyAdjust, 0, 0, 0, 0));
    line.Write(QByteArray(1, char(0x06)));
    if (!QTest::qWaitFor([&form] { return form.Line->AwaitedAnswers() == 0; }, 5000))
        qFatal("the window did not take the acknowledgement");

    QRandomGenerator random(20);
    for (const bool scan : {true, false}) {
        std::printf("%d bursts of %d KiB of random bytes %s\n", bursts, kibibytes,
                    scan ? "during a scan" : "while an acknowledgement is awaited");
        double worst = 0;
        for (int b = 0; b < bursts; ++b) {
            QByteArray noise(kibibytes * 1024, '\0');
            for (char& byte : noise)
                byte = char(random.bounded(256));
            line.ReadAvailable(); // what the window wrote so far
            const Burst burst = MeasureBurst(form, line, noise, scan);
            worst = std::max(worst, burst.longestGapMs);
            std::printf("  burst %d: longest stall %8.1f ms, burst received in %8.1f ms\n", b + 1,
                        burst.longestGapMs, burst.takenMs);
        }
        std::printf("  longest stall: %.1f ms (heartbeat %d ms)\n", worst, HeartbeatMs);
    }
    return 0;
}
