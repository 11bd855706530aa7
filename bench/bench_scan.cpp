// Time of a full scan of the line (addresses 1 to 16) with the program's own send tick, against
// the time the link's own time-out would take for every silent address (5 s each): the main window
// with its real serial port against quorvane-sim on a pseudo-terminal, once with no projector on
// the line, once with six, once with sixteen. Each case runs `runs` times; the median is shown.
//
//   bench_scan [runs]     (default 3)

#include "ConfigHome.h"
#include "Desk.h"
#include "FMain.h"
#include "PortSettings.h"
#include "SettingsStore.h"
#include "SimulatorProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <QApplication>
#include <QTest>
#include <vector>

namespace
{

constexpr double LinkTimeoutSeconds = 5.0;
constexpr int Addresses = 16;

struct Case {
    const char* name;
    QStringList simArguments;
    int present;
};

// Seconds of one scan; exits when it does not end or finds other than `present` addresses.
double ScanSeconds(const QString& device, int present)
{
    PointCom1At(*OpenSettingsStore(), device);
    TFormMainOptions options;
    options.message = [](TMessageKind, const QString& text) { qFatal("%s", qPrintable(text)); };
    TFormMain form(std::move(options));
    const auto start = std::chrono::steady_clock::now();
    if (!form.StartScan())
        qFatal("the scan did not start");
    if (!QTest::qWaitFor([&form] { return !form.Desk->ScanRun(); }, 120000))
        qFatal("the scan did not end");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (form.Desk->LastScan().Report.end != TScanReport::End::Complete ||
        form.Desk->LastScan().Report.Present() != present)
        qFatal("the scan found %d addresses, not %d", form.Desk->LastScan().Report.Present(),
               present);
    return seconds;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TemporaryConfigHome configHome;
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    const Case cases[] = {
        {"no projector", {"--first", "1", "--last", "1", "--silent", "1"}, 0},
        {"projectors 1..6", {"--first", "1", "--last", "6"}, 6},
        {"projectors 1..16", {"--first", "1", "--last", "16"}, 16},
    };
    std::printf("full scan of addresses 1..%d, send tick 50 ms, %d runs, median\n", Addresses,
                runs);
    std::printf("%-18s %10s %10s %26s\n", "line", "scan", "per silent",
                "silent ones with time-out");
    for (const Case& c : cases) {
        SimulatorProcess sim;
        QString failure;
        if (!sim.Start(c.simArguments, failure))
            qFatal("quorvane-sim did not start: %s", qPrintable(failure));
        std::vector<double> times;
        for (int run = 0; run < runs; ++run)
            times.push_back(ScanSeconds(sim.Device, c.present));
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        const int silent = Addresses - c.present;
        const double withTimeouts = silent * LinkTimeoutSeconds;
        if (silent > 0)
            std::printf("%-18s %9.2fs %9.2fs %9.0fs (ratio %.2f)\n", c.name, median,
                        median / silent, withTimeouts, median / withTimeouts);
        else
            std::printf("%-18s %9.2fs %10s %26s\n", c.name, median, "-", "-");
        sim.Stop();
    }
    return 0;
}
