// Unattended runs end to end, as an operator starts them before a show: the program itself,
// started with /V3 or /C3, against quorvane-sim on a pseudo-terminal. The fast setup's projector
// is a slow one that acknowledges every frame 600 ms late, the blocks too, as a projector that
// stores a block before it acknowledges does. The program writes the 3.1 block set into it, closes
// itself and exits with 0, and stores its settings on the way out. Ended by SIGTERM instead, as at
// a session's logout, it closes its window in order: it stores its settings and exits with 1, for
// the projectors were not all updated. A compare with a set that differs in one block exits with
// 1 and says so in its closing line. A compare whose port refuses the connection ends with that
// cause in its closing line, and also when its settings can no longer be written by then. The
// program runs with its own intervals: about 21 s per projector.

#include "ChangedBlockSet.h"
#include "PortSettings.h"
#include "SimBlockFile.h"
#include "SimulatorProcess.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace
{

constexpr int Projectors[] = {1};
constexpr int Sources[] = {3, 93};
// One second to the startup tick, 21 ticks of one second and the waits for a slow projector, and
// room for a busy machine.
constexpr int RunTimeoutMs = 120000;
// One second to the startup tick, 42 ticks of one second, and room.
constexpr int CompareTimeoutMs = 150000;
// One second to the startup tick, 31 ticks to the idle limit, and room.
constexpr int AbortTimeoutMs = 120000;

// A block of the set that differs from every block the simulator starts with.
QByteArray SetBlock(int projector, int source)
{
    QByteArray block(240, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((projector * 61 + source * 7 + i * 3) & 0xFF);
    return block;
}

} // namespace

class TestE2eUnattended : public QObject
{
    Q_OBJECT
    QTemporaryDir configHome;
    QTemporaryDir dataHome;  // the program's logs go here
    QTemporaryDir simBlocks; // the simulator keeps the blocks written to it here
    QTemporaryDir setDir;    // the block set for Digistar 3.1
    SimulatorProcess sim;

    QString SettingsFile() const { return configHome.filePath("Sandvale/Quorvane.conf"); }

    // Settings that lead COM1 to the line, over projectors 1..last, with the 3.1 set in the
    // directory; the program writes "BlockDirVersion2" back, empty, when it ends.
    void WriteSettings(const QString& line, int last, const QString& set)
    {
        QSettings settings(SettingsFile(), QSettings::IniFormat);
        settings.clear();
        PointCom1At(settings, line);
        settings.setValue("FirstProjector", 1);
        settings.setValue("LastProjector", last);
        settings.setValue("BlockDirVersion3", set);
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }

    QByteArray DiskLog() const { return DailyLogs(dataHome.path()); }

    void StartProgram(QProcess& program, const QString& run = QStringLiteral("/V3"))
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", configHome.path());
        environment.insert("XDG_DATA_HOME", dataHome.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(QUORVANE_PROGRAM), {run});
        QVERIFY2(program.waitForStarted(5000), qPrintable(program.errorString()));
    }

    // The program ended by itself, normally, with this exit code, and wrote back the settings
    // that WriteSettings wrote.
    void CheckEnd(QProcess& program, int waitMs, int exitCode, int last, const QString& set)
    {
        const bool finished = program.waitForFinished(waitMs);
        if (!finished)
            program.kill();
        QVERIFY2(finished, program.readAllStandardError().constData());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);

        QSettings settings(SettingsFile(), QSettings::IniFormat);
        QCOMPARE(settings.value("ComPort").toInt(), 1);
        QCOMPARE(settings.value("FirstProjector").toInt(), 1);
        QCOMPARE(settings.value("LastProjector").toInt(), last);
        QCOMPARE(settings.value("BlockDirVersion3").toString(), set);
        QVERIFY(settings.contains("BlockDirVersion2"));
        QCOMPARE(settings.value("BlockDirVersion2").toString(), QString());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(configHome.isValid() && dataHome.isValid() && simBlocks.isValid() &&
                setDir.isValid());
        QString failure;
        QVERIFY2(sim.Start({"--first", "1", "--last", "1", "--blocks", simBlocks.path(), "--delay",
                            "600"},
                           failure),
                 qPrintable(failure));
        for (int p : Projectors)
            for (int s : Sources) {
                QString error;
                QVERIFY2(Sim::BlockFile::Write(Sim::BlockFile::Path(setDir.path(), p, s),
                                               SetBlock(p, s), &error),
                         qPrintable(error));
            }
    }

    void cleanupTestCase() { QVERIFY(sim.Stop()); }

    void writesTheSetClosesAndExitsWithZero()
    {
        WriteSettings(sim.Device, 1, setDir.path());
        QProcess program;
        StartProgram(program);
        CheckEnd(program, RunTimeoutMs, 0, 1, setDir.path());

        for (int p : Projectors)
            for (int s : Sources) {
                QString error;
                const auto kept =
                    Sim::BlockFile::Read(Sim::BlockFile::Path(simBlocks.path(), p, s), &error);
                QVERIFY2(kept, qPrintable(error));
                QCOMPARE(*kept, SetBlock(p, s));
            }

        // The run's log lines are on disk, in the day's file (or two files around midnight).
        const QByteArray logged = DiskLog();
        QVERIFY(logged.contains("[fast setup] SSwitching Projectors to Version 3.1\n"));
        QVERIFY(logged.contains("[link] < ACK\n"));
        QVERIFY(logged.contains("[blocks] "));
    }

    void sigtermClosesTheWindowInOrder()
    {
        // A simulator of its own, whose log holds only this program's frames.
        SimulatorProcess line;
        QString failure;
        QVERIFY2(line.Start({"--first", "1", "--last", "1", "--verbose"}, failure),
                 qPrintable(failure));
        WriteSettings(line.Device, 1, setDir.path());
        QProcess program;
        StartProgram(program);
        // Once its first frame has reached the line, the program runs its event loop.
        QString lineLog;
        QTRY_VERIFY_WITH_TIMEOUT((lineLog += line.TakeStandardError()).contains("received"), 30000);
        program.terminate();
        CheckEnd(program, 10000, 1, 1, setDir.path());
    }

    // A set that differs from the projectors in one block: the program started with /c3 (the
    // switch in either case) reads every block, writes nothing, exits with 1 and says why.
    void compareWithAChangedBlockExitsWithOne()
    {
        QTemporaryDir lineBlocks; // the simulator would keep blocks written to it here
        QTemporaryDir compareSet;
        QVERIFY(lineBlocks.isValid() && compareSet.isValid());
        ChangedBlockSet set;
        QVERIFY(set.Write(compareSet.path()));
        SimulatorProcess line;
        QString failure;
        QVERIFY2(line.Start({"--first", "1", "--last", "2", "--blocks", lineBlocks.path()},
                            failure),
                 qPrintable(failure));
        WriteSettings(line.Device, 2, compareSet.path());

        QProcess program;
        StartProgram(program, "/c3");
        CheckEnd(program, CompareTimeoutMs, 1, 2, compareSet.path());
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()),
                 "quorvane: compare with set 3.1 finished: not every block of projectors 1..2 "
                 "equal to its block file (3 equal, 1 different)\n");
        QVERIFY(QDir(lineBlocks.path()).entryList(QDir::Files).isEmpty());
        QVERIFY(line.Stop());
    }

    // A compare on a port where nothing listens: the idle limit aborts it, the program closes
    // itself and its closing line names the cause. The settings file gives way to a folder while
    // the run waits, as when a run as root took it over: the program says so on standard error
    // and in its log, and still ends.
    void aRunThatCannotReachTheLineEndsAndSaysWhy()
    {
        QTcpServer probe; // a free port on the loopback, closed again: nothing listens there
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const QString address = QString("tcp://127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        WriteSettings(address, 1, setDir.path());

        QProcess program;
        StartProgram(program, "/C3");
        const QByteArray refused = "PORT: cannot open " + address.toLatin1();
        QTRY_VERIFY_WITH_TIMEOUT(DiskLog().contains(refused), 30000);
        QVERIFY(QFile::remove(SettingsFile()));
        QVERIFY(QDir().mkpath(SettingsFile()));

        const bool finished = program.waitForFinished(AbortTimeoutMs);
        if (!finished)
            program.kill();
        const QString error = QString::fromLocal8Bit(program.readAllStandardError());
        QDir(SettingsFile()).removeRecursively();
        QVERIFY2(finished, qPrintable(error));
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()),
                 "quorvane: compare with set 3.1 aborted at projector 1 source 3: " + refused +
                     ": Connection refused\n");
        const QString unsaved = "The settings could not be saved to " + SettingsFile();
        QVERIFY2(error.contains("quorvane: " + unsaved), qPrintable(error));
        QVERIFY(DiskLog().contains("[link] " + unsaved.toUtf8()));
    }
};

QTEST_GUILESS_MAIN(TestE2eUnattended)
#include "test_e2e_unattended.moc"
