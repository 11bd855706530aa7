// Sequencer ticks of a fast setup over sixteen projectors against the minimum of 21 per projector
// (336), when the line answers promptly: the main window with its real serial port against
// quorvane-sim on a pseudo-terminal, the 3.1 set written with "Set projectors to digistar version
// 3.1". A tick beyond the minimum is one on which the sequencer waited for an answer.
//
//   bench_fastsetup_ticks [sequencer tick ms] [send tick ms]     (default 100 and 5; the
//                                                                 program's own: 1000 and 50)

#include "BlockRun.h"
#include "BrowseEdit.h"
#include "ConfigHome.h"
#include "FMain.h"
#include "PortSettings.h"
#include "SettingsStore.h"
#include "SimBlockFile.h"
#include "SimProjector.h"
#include "SimulatorProcess.h"
#include "UBarco.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace
{

constexpr int First = 1;
constexpr int Last = 16;
constexpr int MinimumTicksPerProjector = 21;

QByteArray SetBlock(int projector, int source)
{
    QByteArray block(UBarco::BlockSize, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((projector * 41 + source * 13 + i * 7) & 0xFF);
    return block;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TemporaryConfigHome configHome;
    QTemporaryDir simBlocks, blockSet;
    QApplication application(argc, argv);
    const int blocksIntervalMs = argc > 1 ? std::atoi(argv[1]) : 100;
    const int sendIntervalMs = argc > 2 ? std::atoi(argv[2]) : 5;

    for (int p = First; p <= Last; ++p)
        for (int s : Sim::kSources) {
            QString error;
            if (!Sim::BlockFile::Write(Sim::BlockFile::Path(blockSet.path(), p, s), SetBlock(p, s),
                                       &error))
                qFatal("%s", qPrintable(error));
        }

    SimulatorProcess sim;
    QString failure;
    if (!sim.Start({"--first", QString::number(First), "--last", QString::number(Last), "--blocks",
                    simBlocks.path()},
                   failure))
        qFatal("quorvane-sim did not start: %s", qPrintable(failure));
    PointCom1At(*OpenSettingsStore(), sim.Device);

    QString report;
    TFormMainOptions options;
    options.blocksIntervalMs = blocksIntervalMs;
    options.sendIntervalMs = sendIntervalMs;
    options.receiveGatherMs = sendIntervalMs; // shortened alike
    options.confirm = [](const QString&) { return true; };
    options.message = [&report](TMessageKind, const QString& text) { report = text; };
    TFormMain form(std::move(options));
    form.SetFirstProjector(First);
    form.SetLastProjector(Last);
    form.EditPath31->SetPath(blockSet.path());

    // The state after one tick is the state before the next: each tick counts for the projector
    // that was in hand when it began.
    std::map<int, int> ticksOf;
    int inHand = First;
    QObject::connect(form.TimerBlocks, &QTimer::timeout, &form, [&] {
        ++ticksOf[inHand];
        inHand = form.Run->SeqProjector;
    });
    const auto start = std::chrono::steady_clock::now();
    form.ButtonV3Click();
    if (!QTest::qWaitFor([&form] { return !form.TimerBlocks->isActive(); },
                         (Last - First + 1) * 40 * blocksIntervalMs))
        qFatal("the fast setup did not end");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    int matching = 0;
    for (int p = First; p <= Last; ++p)
        for (int s : Sim::kSources) {
            QString error;
            const auto kept =
                Sim::BlockFile::Read(Sim::BlockFile::Path(simBlocks.path(), p, s), &error);
            matching += kept && *kept == SetBlock(p, s);
        }
    sim.Stop();

    int total = 0;
    std::printf("fast setup over projectors %d..%d, sequencer tick %d ms, send tick %d ms\n", First,
                Last, blocksIntervalMs, sendIntervalMs);
    std::printf("ticks per projector:");
    for (const auto& [projector, ticks] : ticksOf) {
        std::printf(" %d", ticks);
        total += ticks;
    }
    const int minimum = (Last - First + 1) * MinimumTicksPerProjector;
    std::printf("\nticks: %d   minimum: %d   beyond the minimum: %d   (%.1f s)\n", total, minimum,
                total - minimum, seconds);
    const int blocks = int(Sim::kSources.size()) * (Last - First + 1);
    std::printf("blocks in the projectors equal to the set: %d of %d\n", matching, blocks);
    std::printf("report: %s\n", qPrintable(report));
    return total == minimum && matching == blocks ? 0 : 1;
}
