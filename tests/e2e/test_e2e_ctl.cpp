// quorvanectl end to end: the program itself on the line of quorvane-sim, with the settings of the
// window (port COM1 led to the simulator, projectors 1 to 3). For each command the frames that
// reach the line, the output for people and in JSON, the block files and the exit status; and the
// runs that end before the line: a usage error (2), a port that does not open (3), the line held
// by another program (4). Its block programs that run: test_e2e_ctl_blocks and
// test_e2e_ctl_fastsetup.

#include "CtlLine.h"
#include "LineIdentity.h"
#include "LineLock.h"
#include "SettingsStore.h"
#include "SimBlockFile.h"
#include "SimProjector.h"
#include "SimulatorProcess.h"

#include <csignal>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestE2eCtl : public QObject, public CtlLine
{
    Q_OBJECT

private slots:
    void initTestCase() { StartLine(); }

    void init() { WriteSettings(1, 1, 3); }

    void cleanupTestCase() { QVERIFY(sim.Stop()); }

    // The frames of each command, acknowledged and answered: done, exit status 0.
    void commandsPutTheirFramesOnTheLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QString>("out");
        QTest::newRow("key to one")
            << QStringList{"key", "2", "adjust"} << QStringList{"2:09:00 00 00 00"}
            << "projector 2: key adjust: done\n";
        QTest::newRow("key to all")
            << QStringList{"key", "all", "up"}
            << QStringList{"1:21:00 00 00 00", "2:21:00 00 00 00", "3:21:00 00 00 00"}
            << "projector 1: key up: done\nprojector 2: key up: done\nprojector 3: key up: done\n";
        QTest::newRow("beam off: the pause on")
            << QStringList{"beam", "off", "3"} << QStringList{"3:51:01 00 00 01"}
            << "projector 3: beam off: done\n";
        QTest::newRow("beam on: the pause off")
            << QStringList{"beam", "on", "1"} << QStringList{"1:51:01 00 00 00"}
            << "projector 1: beam on: done\n";
        QTest::newRow("text on, a range of the command line")
            << QStringList{"--first", "2", "text", "on", "all"}
            << QStringList{"2:51:06 00 00 01", "3:51:06 00 00 01"}
            << "projector 2: text on: done\nprojector 3: text on: done\n";
        QTest::newRow("text off, json: the result and the closing object")
            << QStringList{"text", "off", "1", "--json"} << QStringList{"1:51:06 00 00 00"}
            << "{\"command\":\"text\",\"projector\":1,\"result\":\"done\",\"state\":\"off\"}\n"
               "{\"command\":\"text\",\"outcome\":\"finished: 1 of 1 projectors done\","
               "\"result\":\"finished\",\"succeeded\":true}\n";
        // A step: a colour value moves by one and is read back, in percent as the window shows
        // it (round(value / 1.27)); brightness is acknowledged only. values reads all six back.
        const auto percent = [](int projector, std::uint8_t valueId, int step) {
            return qRound((Sim::Projector(projector).ColourValue(valueId) + step) / 1.27);
        };
        QTest::newRow("a gain up") << QStringList{"step", "2", "red-gain", "up"}
                                   << QStringList{"2:79:39 00 01 00", "2:7A:39 00 00 00"}
                                   << QStringLiteral("projector 2: step red-gain up: done, %1%\n")
                                          .arg(percent(2, 0x39, 1));
        QTest::newRow("a cut-off down, json")
            << QStringList{"--json", "step", "3", "blue-cut-off", "down"}
            << QStringList{"3:79:3C 00 FF 00", "3:7A:3C 00 00 00"}
            << QStringLiteral("{\"command\":\"step\",\"direction\":\"down\",\"percent\":%1,"
                              "\"projector\":3,\"result\":\"done\",\"value\":\"blue-cut-off\"}\n"
                              "{\"command\":\"step\",\"outcome\":\"finished: 1 of 1 projectors "
                              "done\",\"result\":\"finished\",\"succeeded\":true}\n")
                   .arg(percent(3, 0x3C, -1));
        QTest::newRow("brightness down")
            << QStringList{"step", "1", "brightness", "down"} << QStringList{"1:2B:00 00 00 00"}
            << "projector 1: step brightness down: done\n";
        QTest::newRow("the values of one")
            << QStringList{"values", "1"}
            << QStringList{"1:7A:39 00 00 00", "1:7A:3B 00 00 00", "1:7A:3D 00 00 00",
                           "1:7A:3E 00 00 00", "1:7A:3A 00 00 00", "1:7A:3C 00 00 00"}
            << QStringLiteral(
                   "projector 1: values: done, red-gain %1%, red-cut-off %2%, "
                   "green-gain %3%, green-cut-off %4%, blue-gain %5%, blue-cut-off %6%\n")
                   .arg(percent(1, 0x39, 0))
                   .arg(percent(1, 0x3B, 0))
                   .arg(percent(1, 0x3D, 0))
                   .arg(percent(1, 0x3E, 0))
                   .arg(percent(1, 0x3A, 0))
                   .arg(percent(1, 0x3C, 0));
    }
    void commandsPutTheirFramesOnTheLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, frames);
        QFETCH(QString, out);
        const CtlRun run = Ctl(arguments);
        QVERIFY2(run.status == 0, qPrintable(run.err + run.out));
        QCOMPARE(run.out, out);
        QCOMPARE(run.err, QString());
        CheckFrames(frames);
        // The range given on the command line was not written back.
        QCOMPARE(QSettings(SettingsFile(), QSettings::IniFormat).value("FirstProjector").toInt(),
                 1);
    }

    // read-block switches the projector to the source by its digit keys, reads its source record
    // and then the block with the record's parameters, and saves the block file as the window
    // does; source then finds the projector on that source.
    void readBlockThenSource()
    {
        const QString file = work.filePath("read.txt");
        const CtlRun run = Ctl({"read-block", "2", "93", file});
        QVERIFY2(run.status == 0, qPrintable(run.err + run.out));
        QCOMPARE(run.out, "projector 2: read-block source 93 to " + file + ": done\n");
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), Sim::BlockFile::Format(Sim::Projector(2).Block(93)));
        CheckFrames({"2:19:00 00 00 00", "2:13:00 00 00 00", "2:4A:00 00 00 00",
                     "2:72:" + Parameters(2, 93)});

        const CtlRun source = Ctl({"--json", "source", "all"});
        QCOMPARE(source.status, 0);
        QStringList lines = source.out.split('\n', Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        const QJsonObject closing = QJsonDocument::fromJson(lines.takeLast().toUtf8()).object();
        QCOMPARE(closing.value("result").toString(), "finished");
        QCOMPARE(closing.value("succeeded").toBool(), true);
        QStringList sources;
        for (const QString& line : lines) {
            const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
            QCOMPARE(object.value("command").toString(), "source");
            QCOMPARE(object.value("result").toString(), "done");
            sources.append(QString::number(object.value("projector").toInt()) + ':' +
                           QString::number(object.value("source").toInt()));
        }
        QCOMPARE(sources, QStringList({"1:3", "2:93", "3:3"}));
        CheckFrames({"1:4A:00 00 00 00", "2:4A:00 00 00 00", "3:4A:00 00 00 00"});
    }

    // write-block sends the file's block with the parameters of the source record; the
    // simulator's projector stores it.
    void writeBlockStoresTheFilesBlock()
    {
        const QString file = work.filePath("write.txt");
        QString error;
        QVERIFY2(Sim::BlockFile::Write(file, OwnBlock(), &error), qPrintable(error));
        const CtlRun run = Ctl({"write-block", "1", "3", file, "--json"});
        QVERIFY2(run.status == 0, qPrintable(run.err + run.out));
        const QJsonObject object =
            QJsonDocument::fromJson(run.out.section('\n', 0, 0).toUtf8()).object();
        QCOMPARE(object.value("result").toString(), "done");
        QCOMPARE(object.value("file").toString(), file);
        QCOMPARE(object.value("source").toInt(), 3);
        const auto stored =
            Sim::BlockFile::Read(Sim::BlockFile::Path(simBlocks.path(), 1, 3), &error);
        QVERIFY2(stored, qPrintable(error));
        QCOMPARE(*stored, OwnBlock());
        CheckFrames({"1:13:00 00 00 00", "1:4A:00 00 00 00", "1:71:" + Parameters(1, 3)});
    }

    // source P 93 switches the projector by its digit keys and waits until it reports the
    // source; source P 3 brings it back.
    void aSourceSwitchedByItsDigitKeys()
    {
        const CtlRun there = Ctl({"source", "3", "93"});
        QVERIFY2(there.status == 0, qPrintable(there.err + there.out));
        QCOMPARE(there.out, "projector 3: source 93: done\n");
        CheckFrames({"3:19:00 00 00 00", "3:13:00 00 00 00", "3:4A:00 00 00 00"});
        QCOMPARE(Ctl({"source", "3"}).out, "projector 3: source 93\n");
        CheckFrames({"3:4A:00 00 00 00"});

        const CtlRun back = Ctl({"--json", "source", "3", "3"});
        QVERIFY2(back.status == 0, qPrintable(back.err + back.out));
        QCOMPARE(back.out.section('\n', 0, 0),
                 "{\"command\":\"source\",\"projector\":3,\"result\":\"done\",\"source\":3}");
        CheckFrames({"3:13:00 00 00 00", "3:4A:00 00 00 00"});
        QCOMPARE(Ctl({"source", "3"}).out, "projector 3: source 3\n");
        CheckFrames({"3:4A:00 00 00 00"});
    }

    // A block file that cannot be read, or that is no well-formed block file: nothing goes on the
    // line, and the run ends at once, also at a FIFO or a link to an endless device.
    void aMissingBlockFileSendsNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error"); // after "file error (", %1 the file
        QTest::newRow("missing") << "missing"
                                 << "cannot read %1";
        QTest::newRow("5 lines")
            << "5 lines"
            << "cannot use %1: not a well-formed block file (5 lines where 24 belong))\n";
        QTest::newRow("a link to /dev/zero") << "zero"
                                             << "cannot use %1: not a regular file)\n";
        QTest::newRow("a FIFO") << "fifo"
                                << "cannot use %1: not a regular file)\n";
    }
    void aMissingBlockFileSendsNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        const QString file = work.filePath(kind + ".txt");
        QFile::remove(file);
        if (kind == "5 lines") {
            QString failure;
            QVERIFY2(Sim::BlockFile::Write(file, OwnBlock(), &failure), qPrintable(failure));
            WriteFile(file, ReadAll(file).left(5 * 31));
        } else if (kind == "zero") {
            QVERIFY(QFile::link("/dev/zero", file));
        } else if (kind == "fifo") {
            QVERIFY(MakeFifo(file));
        }
        const CtlRun run = Ctl({"write-block", "1", "93", file}, 20000);
        QVERIFY2(run.status == 1, qPrintable(run.err + run.out));
        QVERIFY2(run.out.startsWith("projector 1: write-block source 93 from " + file +
                                    ": file error (" + error.arg(file)),
                 qPrintable(run.out));
        QCOMPARE(Ctl({"key", "1", "exit"}).status, 0);
        CheckFrames({"1:08:00 00 00 00"});
    }

    // An address where nobody answers: no answer after the link's time-out, exit status 1; the
    // projectors that answered are done.
    void aProjectorThatDoesNotAnswer()
    {
        const CtlRun run = Ctl({"--last", "4", "key", "all", "enter"});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.out.endsWith("projector 4: key enter: no answer (no acknowledgement came "
                                  "(TIMEOUT))\n"),
                 qPrintable(run.out));
        QVERIFY(run.out.startsWith("projector 1: key enter: done\n"));
        CheckFrames(
            {"1:07:00 00 00 00", "2:07:00 00 00 00", "3:07:00 00 00 00", "4:07:00 00 00 00"});
    }

    // A projector that refuses every frame, on a line given on the command line (the settings'
    // line stays quiet): refused, exit status 1.
    void aProjectorThatRefuses()
    {
        SimulatorProcess refusing;
        QString failure;
        QVERIFY2(refusing.Start({"--first", "1", "--last", "1", "--nak-rate", "1"}, failure),
                 qPrintable(failure));
        const CtlRun run = Ctl({"--port", refusing.Device, "key", "1", "adjust"});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, "projector 1: key adjust: refused (the projector answered NAK)\n");
        QCOMPARE(Frames(), QStringList());
    }

    // A block program on a projector that refuses: what it refused is named as soon as it is
    // known, in the closing object and in the result of each block refused. A projector that
    // refuses its source selection ends the run at the step that would wait for its record, well
    // before the idle limit; one that refuses every block lets the run go on to its end.
    void aProjectorThatRefusesInABlockProgram_data()
    {
        QTest::addColumn<QStringList>("fault"); // of the simulator
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("every frame refused")
            << QStringList{"--nak-rate", "1"} << QStringList{"1:3:not-done", "1:93:not-done"}
            << "aborted"
            << "aborted at projector 1 source 3: projector 1 refused Set Source 3 (NAK)";
        QTest::newRow("every block refused")
            << QStringList{"--nak-block-data"} << QStringList{"1:3:refused", "1:93:refused"}
            << "finished"
            << "failed: 2 blocks were refused by projectors 1..1";
    }
    void aProjectorThatRefusesInABlockProgram()
    {
        QFETCH(QStringList, fault);
        QFETCH(QStringList, results);
        QFETCH(QString, end);
        QFETCH(QString, outcome);
        SimulatorProcess refusing;
        QString failure;
        QVERIFY2(refusing.Start(QStringList{"--first", "1", "--last", "1"} + fault, failure),
                 qPrintable(failure));
        QElapsedTimer clock;
        clock.start();
        const CtlRun run = Ctl({"--json", "--port", refusing.Device, "--last", "1", "write-all",
                                setDir.path()},
                               BlockProgramTimeoutMs);
        QVERIFY2(run.status == 1, qPrintable(run.err + run.out));
        QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        const QJsonObject closing = QJsonDocument::fromJson(lines.takeLast().toUtf8()).object();
        QCOMPARE(closing.value("result").toString(), end);
        QCOMPARE(closing.value("outcome").toString(), outcome);
        QStringList found;
        for (const QString& line : lines) {
            const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
            found.append(QStringLiteral("%1:%2:%3")
                             .arg(object.value("projector").toInt())
                             .arg(object.value("source").toInt())
                             .arg(object.value("result").toString()));
        }
        QCOMPARE(found, results);
        // The idle limit would have taken 31 ticks of one second.
        if (end == "aborted")
            QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    }

    // A compare on a line whose answers all come 1.5 s late, after the tick of step 7: each block
    // is waited for and found equal to its file.
    void aCompareWaitsForLateBlocks()
    {
        SimulatorProcess slow;
        QString failure;
        QVERIFY2(slow.Start({"--first", "1", "--last", "1", "--delay", "1500", "--blocks",
                             setDir.path()},
                            failure),
                 qPrintable(failure));
        const CtlRun run =
            Ctl({"--port", slow.Device, "--last", "1", "compare", setDir.path()},
                BlockProgramTimeoutMs);
        QVERIFY2(run.status == 0, qPrintable(run.err + run.out));
        QVERIFY2(run.out.endsWith("quorvanectl: compare all sources finished: all 2 blocks of "
                                  "projectors 1..1 equal to the block files\n"),
                 qPrintable(run.out));
    }

    // No port, or one that does not open: exit status 3, and standard error says why.
    void aPortThatIsNotAvailable_data()
    {
        QTest::addColumn<int>("comPort");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("no port chosen")
            << 0 << QStringList{"key", "1", "adjust"} << QString()
            << "quorvanectl: no port chosen (ComPort 0 in " + SettingsFile() +
                   "); --port N or --port DEVICE chooses one\n";
        const QString cannotOpen = "quorvanectl: PORT: cannot open /nonexistent/tty: ";
        QTest::newRow("a device that does not exist")
            << 1 << QStringList{"--port", "/nonexistent/tty", "beam", "on", "2"}
            << "projector 2: beam on: not sent (PORT: cannot open /nonexistent/tty: " << cannotOpen;
        QTest::newRow("a device that does not exist, json")
            << 1 << QStringList{"--json", "--port=/nonexistent/tty", "source", "1"}
            << "{\"command\":\"source\",\"projector\":1,\"reason\":\"PORT: cannot open "
               "/nonexistent/tty: "
            << cannotOpen;
    }
    void aPortThatIsNotAvailable()
    {
        QFETCH(int, comPort);
        QFETCH(QStringList, arguments);
        QFETCH(QString, out);
        QFETCH(QString, err);
        WriteSettings(comPort, 1, 3);
        const CtlRun run = Ctl(arguments);
        QCOMPARE(run.status, 3);
        QVERIFY2(out.isEmpty() ? run.out.isEmpty() : run.out.startsWith(out), qPrintable(run.out));
        // One line.
        QVERIFY2(run.err.startsWith(err) && run.err.count('\n') == 1, qPrintable(run.err));
        // The port given on the command line was not written back.
        QCOMPARE(QSettings(SettingsFile(), QSettings::IniFormat).value("PortDevice1").toString(),
                 sim.Device);
        QCOMPARE(Frames(), QStringList());
    }

    // The stored range and port as they are: the range reaches the addresses that exist, one that
    // holds none of them sends nothing, and a port number outside 1..16 is no port.
    void storedSettingsTakenAsTheyAre_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString done = "projector 1: key enter: done\nprojector 2: key enter: done\n";
        const QString noPort = "quorvanectl: no port chosen (ComPort %1 in " + SettingsFile() +
                               "); --port N or --port DEVICE chooses one\n";
        QTest::newRow("FirstProjector 0")
            << QVariantMap{{"FirstProjector", 0}, {"LastProjector", 2}} << 0 << done << QString();
        QTest::newRow("FirstProjector -5")
            << QVariantMap{{"FirstProjector", -5}, {"LastProjector", 2}} << 0 << done << QString();
        QTest::newRow("FirstProjector 257: no projector")
            << QVariantMap{{"FirstProjector", 257}, {"LastProjector", 6}} << 1 << QString()
            << "quorvanectl: no projector in the range 257 to 6; nothing was sent\n";
        QTest::newRow("ComPort beyond 32 bits")
            << QVariantMap{{"ComPort", "99999999999"}} << 3 << QString() << noPort.arg(0);
        QTest::newRow("ComPort negative")
            << QVariantMap{{"ComPort", -3}} << 3 << QString() << noPort.arg(-3);
        QTest::newRow("ComPort 17")
            << QVariantMap{{"ComPort", 17}} << 3 << QString() << noPort.arg(17);
    }
    void storedSettingsTakenAsTheyAre()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        {
            QSettings settings(SettingsFile(), QSettings::IniFormat);
            for (auto it = stored.cbegin(); it != stored.cend(); ++it)
                settings.setValue(it.key(), it.value());
        }
        const CtlRun run = Ctl({"key", "all", "enter"});
        QVERIFY2(run.status == status, qPrintable(run.err + run.out));
        QCOMPARE(run.out, out);
        QCOMPARE(run.err, err);
        CheckFrames(status == 0 ? QStringList{"1:07:00 00 00 00", "2:07:00 00 00 00"}
                                : QStringList{});
    }

    // A port named COMn is port n on every system, with the device that the settings assign to it.
    void aPortByItsName()
    {
        WriteSettings(0, 1, 3);
        const CtlRun run = Ctl({"--port", "COM1", "key", "2", "exit"});
        QVERIFY2(run.status == 0, qPrintable(run.err + run.out));
        QCOMPARE(run.out, "projector 2: key exit: done\n");
        CheckFrames({"2:08:00 00 00 00"});
    }

    // While another program holds the line and does not serve it: exit status 4, and which
    // program holds it.
    void theLineHeldByAnotherProgram_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("out");
        const QString reason =
            QStringLiteral("the line is held by test_e2e_ctl (process %1), which takes no requests "
                           "now")
                .arg(QCoreApplication::applicationPid());
        QTest::newRow("for people") << QStringList{"key", "1", "adjust"} << QString();
        QTest::newRow("json") << QStringList{"--json", "source", "all"}
                              << "{\"command\":\"source\",\"outcome\":\"did not start\","
                                 "\"reason\":\"" +
                                     reason + "\",\"result\":\"line-held\",\"succeeded\":false}\n";
    }
    void theLineHeldByAnotherProgram()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, out);
        WriteSettings(1, 1, 3);
        TLineLock running(LineIdentity(sim.Device));
        QCOMPARE(running.TryLock(), TLineLock::TTry::Taken);
        const CtlRun run = Ctl(arguments);
        QCOMPARE(run.status, 4);
        QCOMPARE(run.err, QStringLiteral("quorvanectl: the line is held by test_e2e_ctl (process "
                                         "%1), which takes no requests now\n")
                              .arg(QCoreApplication::applicationPid()));
        QCOMPARE(run.out, out);
    }

    // status names a holder that does not serve from its lock alone, without waiting for it.
    void statusOfAHolderThatDoesNotServe()
    {
        WriteSettings(1, 1, 3);
        TLineLock running(LineIdentity(sim.Device));
        QCOMPARE(running.TryLock(), TLineLock::TTry::Taken);
        const CtlRun run = Ctl({"status"});
        QCOMPARE(run.status, 0);
        QVERIFY2(QRegularExpression(QStringLiteral("^port 1, %1: test_e2e_ctl \\(process %2\\) "
                                                   "since [0-9T:-]+; it serves no other program\n$")
                                        .arg(QRegularExpression::escape(LineIdentity(sim.Device)))
                                        .arg(QCoreApplication::applicationPid()))
                     .match(run.out)
                     .hasMatch(),
                 qPrintable(run.out));
    }

    // A settings file that is no regular file is not read: QSettings would wait on a FIFO for
    // good. The run ends at once, says why and sends nothing.
    void aSettingsFileThatIsAFifo()
    {
        QVERIFY(QFile::remove(SettingsFile()));
        QVERIFY(MakeFifo(SettingsFile()));
        const auto removeFifo = qScopeGuard([this] { QFile::remove(SettingsFile()); });
        const CtlRun run = Ctl({"key", "1", "exit"}, 20000);
        QCOMPARE(run.status, 1);
        QCOMPARE(run.err, "quorvanectl: the settings file " + SettingsFile() +
                              " is not a regular file and is not read; nothing was sent\n");
        QCOMPARE(run.out, QString());
        QCOMPARE(Frames(), QStringList());
    }

    // A request to end (Ctrl-C, SIGTERM) stops a run in order: the frame on the line gets its
    // answer and no frame goes out after it, the output and the daily log file say where it
    // stopped and why, and the exit status is 1. The request comes once the output shows the run
    // at the point of the row.
    void aRequestToEndStopsTheRun_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reached"); // in the output, before the signal
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("closing"); // a regular expression for the output's end
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("lastFrame"); // that the simulator received; empty: any
        QTest::newRow("key to all, SIGINT while projector 4 is silent")
            << QStringList{"--last", "5", "key", "all", "enter"} << "projector 3: key enter: done\n"
            << SIGINT
            << R"(projector 3: key enter: done\nprojector 4: key enter: no answer \(no acknowledgement came \(TIMEOUT\)\)\n$)"
            << "quorvanectl: stopped: asked to end (SIGINT); projectors 5..5 not addressed\n"
            << "[quorvanectl] asked to end (SIGINT)\n"
            << "4:07:00 00 00 00";
        QTest::newRow("fast setup, SIGTERM")
            << QStringList{"--last", "1", "fast-setup", "3.1"} << "Set Source 3\n"
            << SIGTERM
            << R"(Interrupted at projector 1 source 3: asked to end \(SIGTERM\)\nquorvanectl: fast setup 3.1 stopped at projector 1 source 3: asked to end \(SIGTERM\)\n$)"
            << QString() << "[blocks] Interrupted at projector 1 source 3: asked to end (SIGTERM)\n"
            << QString();
        QTest::newRow("key to all, SIGHUP: the terminal closed")
            << QStringList{"--last", "5", "key", "all", "enter"} << "projector 3: key enter: done\n"
            << SIGHUP
            << R"(projector 3: key enter: done\nprojector 4: key enter: no answer \(no acknowledgement came \(TIMEOUT\)\)\n$)"
            << "quorvanectl: stopped: asked to end (SIGHUP); projectors 5..5 not addressed\n"
            << "[quorvanectl] asked to end (SIGHUP)\n"
            << "4:07:00 00 00 00";
        QTest::newRow("key to all, json: an object for the projector not addressed")
            << QStringList{"--json", "--last", "5", "key", "all", "enter"}
            << "\"projector\":3,\"result\":\"done\"}" << SIGTERM
            << R"re("projector":4,"reason":"no acknowledgement came \(TIMEOUT\)","result":"no-answer"\}\n)re"
               R"re(\{"command":"key","key":"enter","projector":5,"reason":"not addressed: asked to end \(SIGTERM\)","result":"stopped"\}\n)re"
               R"re(\{"command":"key","outcome":"stopped: asked to end \(SIGTERM\); 3 of 5 projectors done","reason":"asked to end \(SIGTERM\)","result":"stopped","succeeded":false\}\n$)re"
            << "quorvanectl: stopped: asked to end (SIGTERM); projectors 5..5 not addressed\n"
            << "[quorvanectl] stopped: asked to end (SIGTERM); 3 of 5 projectors done\n"
            << "4:07:00 00 00 00";
        QTest::newRow("scan, json, SIGINT")
            << QStringList{"--json", "scan"} << "\"projector\":2," << SIGINT
            << R"re("projector":16,"reason":"not asked: asked to end \(SIGINT\)","result":"stopped"\}\n)re"
               R"re(\{"answered":\d+,"command":"scan","outcome":"scan cancelled after \d+ of 16 addresses: asked to end \(SIGINT\)\.","reason":"asked to end \(SIGINT\)","result":"cancelled","stray-bytes":0,"succeeded":false\}\n$)re"
            << QString() << "[quorvanectl] scan cancelled after " << QString();
    }
    void aRequestToEndStopsTheRun()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reached);
        QFETCH(int, signalNumber);
        QFETCH(QString, closing);
        QFETCH(QString, err);
        QFETCH(QString, logged);
        QFETCH(QString, lastFrame);
        WriteSettings(1, 1, 3, setDir.path());
        Frames();
        simLog.clear();
        QProcess program;
        StartCtl(program, arguments);
        QString out;
        QTRY_VERIFY_WITH_TIMEOUT((out += program.readAllStandardOutput()).contains(reached),
                                 RunTimeoutMs);
        QCOMPARE(::kill(pid_t(program.processId()), signalNumber), 0);
        const CtlRun run = FinishCtl(program, BlockProgramTimeoutMs);
        QVERIFY2(run.status == 1, qPrintable(run.err + out + run.out));
        out += run.out;
        QVERIFY2(QRegularExpression(closing).match(out).hasMatch(), qPrintable(out));
        QCOMPARE(run.err, err);
        QTRY_VERIFY_WITH_TIMEOUT(DiskLog().contains(logged.toUtf8()), 5000);
        // What went on the line after the request, by the program's log: no more than the frame
        // queued then, the frame of the projector in hand or the run's next step; and the
        // simulator received just what was sent.
        const QByteArray runLog = DiskLog().mid(
            DiskLog().lastIndexOf("[quorvanectl] " + arguments.join(' ').toUtf8() + '\n'));
        const qsizetype requestAt = runLog.indexOf("[quorvanectl] asked to end (");
        QVERIFY(requestAt > 0);
        const qsizetype sentBefore = runLog.first(requestAt).count("[link] > ");
        const qsizetype sentAfter = runLog.mid(requestAt).count("[link] > ");
        QVERIFY2(sentAfter <= 1, runLog.constData());
        QTRY_COMPARE_WITH_TIMEOUT(Frames().size(), sentBefore + sentAfter, 5000);
        const QStringList frames = Frames();
        simLog.clear();
        if (!lastFrame.isEmpty())
            QCOMPARE(frames.last(), lastFrame);
        for (const QString& frame : frames)
            QVERIFY2(!frame.contains(":71:"), qPrintable(frame)); // no block written
    }

    // A stop that comes while a block write is on the line, between its head and its data (the
    // projector answers each after 2 s): the data still go out, and the projector keeps the
    // whole block of the set.
    void aStopDuringABlockWriteFinishesIt()
    {
        QTemporaryDir slowBlocks;
        SimulatorProcess slow;
        QString failure;
        QVERIFY2(slow.Start({"--first", "1", "--last", "1", "--delay", "2000", "--blocks",
                             slowBlocks.path()},
                            failure),
                 qPrintable(failure));
        WriteSettings(1, 1, 3, setDir.path());
        QProcess program;
        StartCtl(program, {"--port", slow.Device, "--last", "1", "fast-setup", "3.1"});
        QString out;
        QTRY_VERIFY_WITH_TIMEOUT(
            (out += program.readAllStandardOutput()).contains("writting to Projector\n"),
            RunTimeoutMs);
        QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
        const CtlRun run = FinishCtl(program, BlockProgramTimeoutMs);
        out += run.out;
        QVERIFY2(run.status == 1, qPrintable(run.err + out));
        QVERIFY2(out.endsWith("quorvanectl: fast setup 3.1 stopped at projector 1 source 3: asked "
                              "to end (SIGTERM)\n"),
                 qPrintable(out));
        QString error;
        const auto kept =
            Sim::BlockFile::Read(Sim::BlockFile::Path(slowBlocks.path(), 1, 3), &error);
        QVERIFY2(kept, qPrintable(error));
        QCOMPARE(*kept, SetBlock(1, 3));
        QVERIFY(slow.Stop());
    }

    // Once the first request to end is taken (the log file says so), a second one ends the
    // program at once, by the signal, while the projector in hand still owes its answer; the log
    // file keeps that the run was cut.
    void aSecondRequestEndsAtOnce()
    {
        const QByteArray taken = "[quorvanectl] asked to end (SIGINT)\n";
        const qsizetype takenBefore = DiskLog().count(taken);
        QProcess program;
        StartCtl(program, {"--last", "5", "key", "all", "enter"});
        QString out;
        QTRY_VERIFY_WITH_TIMEOUT(
            (out += program.readAllStandardOutput()).contains("projector 3: key enter: done\n"),
            RunTimeoutMs);
        QCOMPARE(::kill(pid_t(program.processId()), SIGINT), 0);
        QTRY_COMPARE_WITH_TIMEOUT(DiskLog().count(taken), takenBefore + 1, 5000);
        QCOMPARE(::kill(pid_t(program.processId()), SIGINT), 0);
        // Well within the 5 s that projector 4's acknowledgement may take.
        QVERIFY(program.waitForFinished(3000));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        QVERIFY2(!program.readAllStandardOutput().contains("projector 4"), qPrintable(out));
        QVERIFY(DiskLog().endsWith("[quorvanectl] cut short: asked again to end (SIGINT); the "
                                   "program ends at once\n"));
        CheckFrames(
            {"1:07:00 00 00 00", "2:07:00 00 00 00", "3:07:00 00 00 00", "4:07:00 00 00 00"});
    }

    // A command line that asks for nothing known: exit status 2 at once, the word named on
    // standard error with the short usage, nothing on the line.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        QTest::newRow("nothing") << QStringList{} << "no command";
        QTest::newRow("unknown command") << QStringList{"reboot", "all"} << "\"reboot\"";
        QTest::newRow("projector 17") << QStringList{"key", "17", "adjust"} << "\"17\"";
        QTest::newRow("unknown key") << QStringList{"key", "1", "menu"} << "\"menu\"";
        QTest::newRow("source 4") << QStringList{"read-block", "1", "4", "f.txt"} << "\"4\"";
        QTest::newRow("unknown option")
            << QStringList{"--verbose", "source", "1"} << "\"--verbose\"";
        QTest::newRow("a range reversed")
            << QStringList{"--first", "6", "--last", "2", "key", "all", "enter"}
            << "--first 6 comes after --last 2";
        QTest::newRow("a network address without a port number")
            << QStringList{"--port", "tcp://127.0.0.1:abc", "key", "1", "enter"}
            << "\"tcp://127.0.0.1:abc\"";
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        const CtlRun run = Ctl(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.startsWith("quorvanectl: ") && run.err.contains(named) &&
                     run.err.contains("Usage: quorvanectl"),
                 qPrintable(run.err));
        QCOMPARE(run.out, QString());
        QCOMPARE(Frames(), QStringList());
    }

    void helpAndVersion()
    {
        for (const QStringList& arguments :
             {QStringList{"help", "read-block"}, QStringList{"read-block", "--help"}}) {
            const CtlRun usage = Ctl(arguments);
            QCOMPARE(usage.status, 0);
            QVERIFY2(
                usage.out.startsWith("Usage: quorvanectl [options] read-block P SOURCE FILE\n"),
                qPrintable(usage.out));
        }
        const CtlRun help = Ctl({"--help"});
        QCOMPARE(help.status, 0);
        for (const char* item :
             {"key P|all KEY", "beam on|off", "text on|off", "source P|all", "read-block",
              "write-block", "--json", "--port", "--first", "--last", "Exit status"})
            QVERIFY2(help.out.contains(QLatin1String(item)), item);
        const CtlRun version = Ctl({"--version"});
        QCOMPARE(version.status, 0);
        QCOMPARE(version.out, "Quorvane 708 1.0.0.15\n");
    }

    // The traffic log's lines go into the window's daily log file, with the command and its
    // results.
    void theDailyLogFileHoldsTheRun()
    {
        QVERIFY(Ctl({"key", "3", "standby"}).status == 0);
        CheckFrames({"3:0E:00 00 00 00"});
        QTRY_VERIFY_WITH_TIMEOUT(
            DiskLog().contains("[quorvanectl] projector 3: key standby: done\n"), 5000);
        const QByteArray logged = DiskLog();
        QVERIFY(logged.contains("[quorvanectl] key 3 standby\n"));
        QVERIFY(logged.contains("[link] > 02 00 03 0E 00 00 00 00 11\n"));
        QVERIFY(logged.contains("[link] < ACK\n"));
    }

    // Block programs that cannot start send nothing: an empty range, no block set in the
    // settings, a directory that is not there, and a port that does not open.
    void blockProgramsThatCannotStart_data()
    {
        QTest::addColumn<int>("comPort");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        QTest::newRow("an empty range")
            << 1 << QStringList{"--first", "4", "write-all", setDir.path()} << 1
            << "quorvanectl: no projector in the range 4 to 3; nothing was sent\n";
        QTest::newRow("no 2.32 set") << 1 << QStringList{"fast-setup", "2.32"} << 1
                                     << "quorvanectl: no block set 2.32: BlockDirVersion2 is "
                                        "empty in " +
                                            SettingsFile() + "; nothing was read or written\n";
        QTest::newRow("write-all from nowhere")
            << 1 << QStringList{"write-all", work.filePath("nowhere")} << 1
            << "quorvanectl: the directory " + work.filePath("nowhere") +
                   " does not exist; nothing was written\n";
        QTest::newRow("write-all from a file")
            << 1 << QStringList{"write-all", work.filePath("plain")} << 1
            << "quorvanectl: " + work.filePath("plain") +
                   " is not a directory; nothing was written\n";
        QTest::newRow("read-all into a file")
            << 1 << QStringList{"read-all", work.filePath("plain")} << 1
            << "quorvanectl: " + work.filePath("plain") + " is not a directory; nothing was read\n";
        QTest::newRow("compare with nowhere")
            << 1 << QStringList{"compare", work.filePath("nowhere")} << 1
            << "quorvanectl: the directory " + work.filePath("nowhere") +
                   " does not exist; nothing was compared\n";
        QTest::newRow("no such set") << 1 << QStringList{"fast-setup", "3.2"} << 2
                                     << "quorvanectl: there is no block set \"3.2\": 3.1 or 2.32\n";
        QTest::newRow("a port that does not open")
            << 1 << QStringList{"--port", "/nonexistent/tty", "fast-setup", "3.1"} << 3
            << QString();
    }
    void blockProgramsThatCannotStart()
    {
        QFETCH(int, comPort);
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, err);
        WriteSettings(comPort, 1, 3, setDir.path());
        WriteFile(work.filePath("plain"), "not a directory");
        const CtlRun run = Ctl(arguments, BlockProgramTimeoutMs);
        QVERIFY2(run.status == status, qPrintable(run.err + run.out));
        if (!err.isEmpty())
            QVERIFY2(run.err.startsWith(err), qPrintable(run.err));
        else
            QVERIFY2(run.out.contains("quorvanectl: fast setup 3.1 aborted at projector 1 source "
                                      "3: PORT: cannot open /nonexistent/tty"),
                     qPrintable(run.out));
        QCOMPARE(Frames(), QStringList());
    }

    // The scan asks every address once: projectors 1 to 3 answer with their sources, the others
    // not; for people and in JSON. A port that does not open stops it with exit status 3.
    void scanTellsEachAddress()
    {
        const CtlRun run = Ctl({"scan", "--json"});
        QVERIFY2(run.status == 0, qPrintable(run.err + run.out));
        QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 17);
        const QJsonObject closing = QJsonDocument::fromJson(lines.takeLast().toUtf8()).object();
        QCOMPARE(closing.value("result").toString(), "complete");
        QCOMPARE(closing.value("succeeded").toBool(), true);
        QCOMPARE(closing.value("outcome").toString(), "scan finished: 3 of 16 addresses answered.");
        QCOMPARE(closing.value("answered").toInt(), 3);
        QCOMPARE(closing.value("stray-bytes").toInt(), 0);
        for (int addr = 1; addr <= 16; ++addr) {
            const QJsonObject object = QJsonDocument::fromJson(lines[addr - 1].toUtf8()).object();
            QCOMPARE(object.value("projector").toInt(), addr);
            QCOMPARE(object.value("result").toString(), addr <= 3 ? "answered" : "no-answer");
            QCOMPARE(object.contains("source"), addr <= 3);
            QCOMPARE(object.value("reason").toString(),
                     addr <= 3 ? QString() : QStringLiteral("no acknowledgement came"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(Frames().size(), 16, 5000);
        simLog.clear();

        const CtlRun people = Ctl({"scan", "--port", "/nonexistent/tty"});
        QCOMPARE(people.status, 3);
        QVERIFY2(people.out.startsWith("quorvanectl: scan stopped: the port is not open"),
                 qPrintable(people.out));
        QCOMPARE(Frames(), QStringList());
    }

    // A scan whose port does not open tells a program why, for each address and at its end.
    void aScanWithoutAPortSaysWhy()
    {
        const CtlRun run = Ctl({"--json", "scan", "--port", "/nonexistent/tty"});
        QCOMPARE(run.status, 3);
        QVERIFY2(run.err.startsWith("quorvanectl: PORT: cannot open /nonexistent/tty: "),
                 qPrintable(run.err));
        QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 17);
        const QJsonObject closing = QJsonDocument::fromJson(lines.takeLast().toUtf8()).object();
        QCOMPARE(closing.value("result").toString(), "port-closed");
        QCOMPARE(closing.value("succeeded").toBool(), false);
        const QString reason = closing.value("reason").toString();
        QVERIFY2(reason.startsWith("PORT: cannot open /nonexistent/tty: "), qPrintable(reason));
        for (int addr = 1; addr <= 16; ++addr) {
            const QJsonObject object = QJsonDocument::fromJson(lines[addr - 1].toUtf8()).object();
            QCOMPARE(object.value("projector").toInt(), addr);
            QCOMPARE(object.value("result").toString(), "not-sent");
            QCOMPARE(object.value("reason").toString(), reason);
        }
        QCOMPARE(Frames(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestE2eCtl)
#include "test_e2e_ctl.moc"
