#pragma once

// quorvanectl on the line of quorvane-sim, for the end-to-end tests of its commands: the settings
// of the window (port COM1 led to the simulator, projectors 1 to 3) in a settings store, a lock and
// a log directory of the test's own; a run of the program with its output and exit status; the
// frames and bytes the simulator received; and the block set for Digistar 3.1 of projectors 1 to 3.

#include "PortSettings.h"
#include "SettingsStore.h"
#include "SimBlockFile.h"
#include "SimProjector.h"
#include "SimulatorProcess.h"
#include "TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// A run that ends by itself: a command on the line, a projector that does not answer (the link's
// time-out of 5 s) included.
constexpr int RunTimeoutMs = 60000;
// A block program over two projectors: 42 ticks of one second, and room for a busy machine.
constexpr int BlockProgramTimeoutMs = 120000;

struct CtlRun {
    int status = -1;
    QString out;
    QString err;
};

// A block that differs from every block the simulator starts with.
inline QByteArray OwnBlock()
{
    QByteArray block(240, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((i * 7 + 5) & 0xFF);
    return block;
}

// The four source parameters of the simulator's projector for a source, as the frames carry them.
inline QString Parameters(int projector, int source)
{
    const Sim::SourceRecord record = Sim::Projector(projector).Record(source);
    QByteArray bytes;
    for (const std::uint8_t dat : {record.Dat1, record.Dat2, record.Dat3, record.Dat4})
        bytes.append(char(dat));
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// A block of the 3.1 set, different for each projector and source and from the simulator's.
inline QByteArray SetBlock(int projector, int source)
{
    QByteArray block(240, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((projector * 61 + source * 7 + i * 3) & 0xFF);
    return block;
}

// The command frames of a block program for one projector, as Frames() lists them: for each of
// sources 3 and 93 its digit keys, "read source" and the block command (72 read, 71 write) with
// the source's parameters, then back to source 3 and "read source". A compare asks the source
// first and goes back to it at the end (source 3 here).
inline QStringList BlockProgramFrames(int projector, const QString& blockCommand)
{
    const QString p = QString::number(projector) + ':';
    const bool compare = blockCommand == u"compare";
    const QString block = compare ? QStringLiteral("72:") : blockCommand + ':';
    QStringList frames;
    if (compare)
        frames << p + "4A:00 00 00 00";
    frames << p + "13:00 00 00 00" << p + "4A:00 00 00 00" << p + block + Parameters(projector, 3)
           << p + "19:00 00 00 00" << p + "13:00 00 00 00" << p + "4A:00 00 00 00"
           << p + block + Parameters(projector, 93) << p + "13:00 00 00 00" << p + "4A:00 00 00 00";
    return frames;
}

// The test classes derive from it beside QObject.
class CtlLine
{
protected:
    QTemporaryDir configHome;
    QTemporaryDir runtimeDir; // the lock
    QTemporaryDir dataHome;   // the logs
    QTemporaryDir simBlocks;  // the simulator keeps the blocks written to it here
    QTemporaryDir work;       // block files of the commands
    QTemporaryDir setDir;     // the block set for Digistar 3.1, of projectors 1 to 3
    SimulatorProcess sim;
    QString simLog;

    QString SettingsFile() const { return configHome.filePath("Sandvale/Quorvane.conf"); }

    void WriteSettings(int comPort, int first, int last, const QString& set = QString())
    {
        QSettings settings(SettingsFile(), QSettings::IniFormat);
        settings.clear();
        PointCom1At(settings, sim.Device);
        settings.setValue("ComPort", comPort);
        settings.setValue("FirstProjector", first);
        settings.setValue("LastProjector", last);
        settings.setValue("BlockDirVersion3", set);
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }

    // The environment of a program of the desk with the test's settings store, lock and log
    // directory.
    QProcessEnvironment ProgramEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", configHome.path());
        environment.insert("XDG_RUNTIME_DIR", runtimeDir.path());
        environment.insert("XDG_DATA_HOME", dataHome.path());
        return environment;
    }
    void StartCtl(QProcess& program, const QStringList& arguments)
    {
        program.setProcessEnvironment(ProgramEnvironment());
        program.start(QStringLiteral(QUORVANECTL_PROGRAM), arguments);
    }
    // Waits for the end of a quorvanectl started with StartCtl: its exit status and output.
    CtlRun FinishCtl(QProcess& program, int timeoutMs = RunTimeoutMs)
    {
        CtlRun run;
        if (!program.waitForFinished(timeoutMs)) {
            program.kill();
            program.waitForFinished();
            run.err = "did not end: " + QString::fromLocal8Bit(program.readAllStandardError());
            return run;
        }
        run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        run.out = QString::fromLocal8Bit(program.readAllStandardOutput());
        run.err = QString::fromLocal8Bit(program.readAllStandardError());
        return run;
    }
    CtlRun Ctl(const QStringList& arguments, int timeoutMs = RunTimeoutMs)
    {
        QProcess program;
        StartCtl(program, arguments);
        return FinishCtl(program, timeoutMs);
    }

    // The frames the simulator received since the last call, "address:command:dat1..dat4".
    QStringList Frames()
    {
        simLog += sim.TakeStandardError();
        static const QRegularExpression frame(
            "address (\\d+), command ([0-9A-F]{2}) \\(([0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2} "
            "[0-9A-F]{2})");
        QStringList frames;
        for (auto match = frame.globalMatch(simLog); match.hasNext();) {
            const auto m = match.next();
            frames.append(m.captured(1) + ':' + m.captured(2) + ':' + m.captured(3));
        }
        return frames;
    }
    // The bytes the simulator received since the last call, in order, as hex.
    QByteArray ReceivedBytes()
    {
        simLog += sim.TakeStandardError();
        static const QRegularExpression received("received ([0-9A-F ]+)\n");
        QByteArray bytes;
        for (auto match = received.globalMatch(simLog); match.hasNext();)
            bytes += match.next().captured(1).remove(' ').toLatin1();
        return bytes;
    }
    // Waits until the simulator has logged exactly the frames expected since the last check.
    void CheckFrames(const QStringList& expected)
    {
        QTRY_COMPARE_WITH_TIMEOUT(Frames(), expected, 5000);
        simLog.clear();
    }

    QByteArray DiskLog() const { return DailyLogs(dataHome.path()); }

    // Runs a block program with --json and checks it: the exit status, the JSON object of each
    // projector and source ("projector:source:result" in results) and the closing one with its
    // outcome, the frames for projectors first and first + 1 (blockCommand: 71 write, 72 read, or
    // "compare"), and what the projectors hold or what a read kept. Block files of projectors 2
    // and 3 that differ from every other block (OwnBlock) wait in work/own.
    void RunBlockProgram(const QStringList& arguments, const QString& blockCommand, int first,
                         const QStringList& results, const QString& outcome, int status)
    {
        WriteSettings(1, 1, 3, setDir.path());
        for (int p = 2; p <= 3; ++p)
            for (int s : {3, 93}) {
                QString error;
                QVERIFY(QDir().mkpath(work.filePath("own")));
                QVERIFY2(Sim::BlockFile::Write(Sim::BlockFile::Path(work.filePath("own"), p, s),
                                               OwnBlock(), &error),
                         qPrintable(error));
            }
        Frames();
        simLog.clear();

        const CtlRun run = Ctl(arguments + QStringList{"--json"}, BlockProgramTimeoutMs);
        QVERIFY2(run.status == status, qPrintable(run.err + run.out));
        QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        const QJsonObject closing = QJsonDocument::fromJson(lines.takeLast().toUtf8()).object();
        QCOMPARE(closing.value("outcome").toString(), outcome);
        QCOMPARE(closing.value("result").toString(), "finished");
        QCOMPARE(closing.value("succeeded").toBool(), status == 0);
        QStringList found;
        for (const QString& line : lines) {
            const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
            QCOMPARE(object.value("command").toString(), arguments[arguments.size() - 2]);
            found.append(QStringLiteral("%1:%2:%3")
                             .arg(object.value("projector").toInt())
                             .arg(object.value("source").toInt())
                             .arg(object.value("result").toString()));
        }
        QCOMPARE(found, results);
        CheckFrames(BlockProgramFrames(first, blockCommand) +
                    BlockProgramFrames(first + 1, blockCommand));

        // What the projectors hold, or what read-all kept.
        for (int p = first; p <= first + 1; ++p)
            for (int s : {3, 93}) {
                QString error;
                const QString dir = blockCommand == u"72" ? arguments.last() : simBlocks.path();
                const auto block = Sim::BlockFile::Read(Sim::BlockFile::Path(dir, p, s), &error);
                if (blockCommand == u"72") {
                    QVERIFY2(block, qPrintable(error));
                    // What an earlier test wrote to the projector, or the block it starts with.
                    const auto held =
                        Sim::BlockFile::Read(Sim::BlockFile::Path(simBlocks.path(), p, s), &error);
                    QCOMPARE(*block, held ? *held : Sim::Projector(p).Block(s));
                } else if (blockCommand == u"71") {
                    QVERIFY2(block, qPrintable(error));
                    QCOMPARE(*block, arguments.contains("write-all") ? OwnBlock() : SetBlock(p, s));
                }
            }
    }

    // Starts the simulator on projectors 1 to 3 and writes the block set; called by initTestCase.
    void StartLine()
    {
        QVERIFY(configHome.isValid() && runtimeDir.isValid() && dataHome.isValid() &&
                simBlocks.isValid() && work.isValid() && setDir.isValid());
        // The settings store and the lock of this test are the program's.
        qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
        QString failure;
        QVERIFY2(
            sim.Start({"--first", "1", "--last", "3", "--blocks", simBlocks.path(), "--verbose"},
                      failure),
            qPrintable(failure));
        for (int p = 1; p <= 3; ++p)
            for (int s : {3, 93}) {
                QString error;
                QVERIFY2(Sim::BlockFile::Write(Sim::BlockFile::Path(setDir.path(), p, s),
                                               SetBlock(p, s), &error),
                         qPrintable(error));
            }
    }
};
