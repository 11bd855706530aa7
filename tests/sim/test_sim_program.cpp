// quorvane-sim as a process: the ready line, answers on its pseudo-terminal, the link, the block
// directory, answer timing, fault options, exit codes and shutdown on signals.

#include "SimBlockFile.h"
#include "TestFiles.h"

#include <csignal>
#include <fcntl.h>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <termios.h>
#include <unistd.h>

namespace
{

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

const char* const kReadSource1 = "02 00 01 4A 00 00 00 00 4B";
const char* const kReadBlock1 = "02 00 01 72 00 00 00 00 73";
const char* const kAdjust2 = "02 01 03 0A 01 01 01 01 0C";
const char* const kAnswerReadSource1 = "06 01 4A 11 51 03 A1 51";

QByteArray CountingBlock()
{
    QByteArray block(240, '\0');
    for (int i = 0; i < 240; ++i)
        block[i] = char(i);
    return block;
}

// The far end of the line: the device opened the way a serial port program opens it.
class LineEnd : public QObject
{
public:
    explicit LineEnd(const QString& device)
        : Fd(::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
        if (Fd < 0)
            return;
        termios settings{};
        ::tcgetattr(Fd, &settings);
        ::cfmakeraw(&settings);
        ::tcsetattr(Fd, TCSANOW, &settings);
        Notifier = new QSocketNotifier(Fd, QSocketNotifier::Read, this);
        connect(Notifier, &QSocketNotifier::activated, this, [this] {
            char buffer[4096];
            const ssize_t n = ::read(Fd, buffer, sizeof buffer);
            if (n > 0) {
                Received.append(buffer, n);
                ++Reads;
            }
        });
    }
    ~LineEnd() override
    {
        delete Notifier;
        if (Fd >= 0)
            ::close(Fd);
    }

    bool IsOpen() const { return Fd >= 0; }
    bool Write(const QByteArray& bytes)
    {
        return ::write(Fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    QByteArray Received;
    int Reads = 0;

private:
    int Fd;
    QSocketNotifier* Notifier = nullptr;
};

// A running quorvane-sim, killed at the end of a test that did not stop it.
struct SimProcess {
    QProcess Process;
    QString Device;

    ~SimProcess()
    {
        if (Process.state() != QProcess::NotRunning) {
            Process.kill();
            Process.waitForFinished(5000);
        }
    }
};

// Starts the simulator and waits for its ready line; on failure the test has failed.
void Start(SimProcess& sim, const QStringList& arguments)
{
    sim.Process.start(QStringLiteral(QUORVANE_SIM), arguments);
    QVERIFY2(sim.Process.waitForStarted(5000), qPrintable(sim.Process.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(
        sim.Process.canReadLine() || sim.Process.state() == QProcess::NotRunning, 10000);
    sim.Device = QString::fromLocal8Bit(sim.Process.readLine()).trimmed();
    QVERIFY2(sim.Device.startsWith("/dev/pts/"),
             qPrintable(sim.Device + sim.Process.readAllStandardError()));
}

void Stop(SimProcess& sim, int signalNumber)
{
    QCOMPARE(::kill(pid_t(sim.Process.processId()), signalNumber), 0);
    QVERIFY(sim.Process.waitForFinished(10000));
    QCOMPARE(sim.Process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.Process.exitCode(), 0);
}

} // namespace

class TestSimProgram : public QObject
{
    Q_OBJECT
private slots:
    void answersOnItsDevice();
    void deviceCanBeClosedAndOpenedAgain();
    void endsCleanlyOnSignal_data();
    void endsCleanlyOnSignal();
    void linkFollowsTheDeviceAndGoesAtExit();
    void badOptionsExitWith2_data();
    void badOptionsExitWith2();
    void blocksComeFromAndGoToTheDirectory();
    void brokenBlockFileStopsTheStart();
    void answerWaitsForTheDelay();
    void answersInPieces();
    void faultsReachTheLine_data();
    void faultsReachTheLine();
    void trickleComesWithoutAnyFrame();
    void verboseLogsTheTraffic();
};

void TestSimProgram::answersOnItsDevice()
{
    SimProcess sim;
    Start(sim, {"--first", "1", "--last", "2"});
    if (QTest::currentTestFailed())
        return;
    LineEnd line(sim.Device);
    QVERIFY(line.IsOpen());

    QVERIFY(line.Write(Hex(kReadSource1)));
    QTRY_COMPARE_WITH_TIMEOUT(line.Received.toHex(' '), Hex(kAnswerReadSource1).toHex(' '), 5000);
    QVERIFY(line.Write(Hex(kAdjust2)));
    QTRY_COMPARE_WITH_TIMEOUT(line.Received.size(), 9, 5000);
    QCOMPARE(line.Received.back(), '\x06');
}

void TestSimProgram::deviceCanBeClosedAndOpenedAgain()
{
    SimProcess sim;
    Start(sim, {});
    if (QTest::currentTestFailed())
        return;
    for (int round = 0; round < 3; ++round) {
        LineEnd line(sim.Device);
        QVERIFY(line.Write(Hex(kReadSource1)));
        QTRY_COMPARE_WITH_TIMEOUT(line.Received.toHex(' '), Hex(kAnswerReadSource1).toHex(' '),
                                  5000);
    }
}

void TestSimProgram::endsCleanlyOnSignal_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestSimProgram::endsCleanlyOnSignal()
{
    QFETCH(int, signalNumber);
    SimProcess sim;
    Start(sim, {});
    if (QTest::currentTestFailed())
        return;
    LineEnd line(sim.Device); // a program still holding the line does not keep it alive
    Stop(sim, signalNumber);
    QCOMPARE(sim.Process.readAllStandardError(), QByteArray());
}

void TestSimProgram::linkFollowsTheDeviceAndGoesAtExit()
{
    QTemporaryDir dir;
    const QString link = dir.filePath("projectors");
    // A link left behind by a simulator that was killed is replaced.
    QVERIFY(QFile::link("/dev/null-left-behind", link));

    SimProcess sim;
    Start(sim, {"--link", link});
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(QFile::symLinkTarget(link), sim.Device);
    {
        LineEnd line(link);
        QVERIFY(line.Write(Hex(kReadSource1)));
        QTRY_COMPARE_WITH_TIMEOUT(line.Received.toHex(' '), Hex(kAnswerReadSource1).toHex(' '),
                                  5000);
    }
    Stop(sim, SIGTERM);
    QVERIFY(!QFileInfo(link).isSymLink());
}

void TestSimProgram::badOptionsExitWith2_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option") << QStringList{"--baud", "9600"} << "Unknown option 'baud'";
    QTest::newRow("address out of range") << QStringList{"--last", "17"} << "--last takes";
    QTest::newRow("no block directory") << QStringList{"--blocks", "/nonexistent/blocks"}
                                        << "--blocks: /nonexistent/blocks is not a directory";
}

void TestSimProgram::badOptionsExitWith2()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QProcess process;
    process.start(QStringLiteral(QUORVANE_SIM), arguments);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    const QString error = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(error.startsWith("quorvane-sim: ") && error.contains(message) &&
                 error.contains("--help"),
             qPrintable(error));
}

void TestSimProgram::blocksComeFromAndGoToTheDirectory()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY(Sim::BlockFile::Write(dir.filePath("Projector1_Source3.txt"), CountingBlock(), &error));

    SimProcess sim;
    Start(sim, {"--blocks", dir.path(), "--last", "1"});
    if (QTest::currentTestFailed())
        return;
    LineEnd line(sim.Device);
    QVERIFY(line.Write(Hex(kReadBlock1)));
    const QByteArray blockAnswer = Hex("06 01 72 11 51 03 A1 79") + CountingBlock() + Hex("08");
    QTRY_COMPARE_WITH_TIMEOUT(line.Received.toHex(' '), blockAnswer.toHex(' '), 5000);

    // A block write of 240 zero bytes: the head, its ACK, then the data piece.
    line.Received.clear();
    QVERIFY(line.Write(Hex("02 00 01 71 00 00 00 00 72")));
    QTRY_COMPARE_WITH_TIMEOUT(line.Received, QByteArray("\x06"), 5000);
    QVERIFY(line.Write(QByteArray(241, '\0')));
    QTRY_COMPARE_WITH_TIMEOUT(line.Received, QByteArray("\x06\x06"), 5000);

    QFile file(dir.filePath("Projector1_Source3.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), Sim::BlockFile::Format(QByteArray(240, '\0')));
    QVERIFY(!QFile::exists(dir.filePath("Projector1_Source93.txt")));
}

void TestSimProgram::brokenBlockFileStopsTheStart()
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir.filePath("Projector2_Source93.txt"), "00 01 02\r\n");

    QProcess process;
    process.start(QStringLiteral(QUORVANE_SIM), {"--blocks", dir.path()});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    const QString error = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(error.contains(path + ": not a block file"), qPrintable(error));
}

void TestSimProgram::answerWaitsForTheDelay()
{
    SimProcess sim;
    Start(sim, {"--delay", "300"});
    if (QTest::currentTestFailed())
        return;
    LineEnd line(sim.Device);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(line.Write(Hex(kReadSource1)));
    QTRY_VERIFY_WITH_TIMEOUT(!line.Received.isEmpty(), 5000);
    QVERIFY2(clock.elapsed() >= 300, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(line.Received.toHex(' '), Hex(kAnswerReadSource1).toHex(' '), 5000);
}

void TestSimProgram::answersInPieces()
{
    SimProcess sim;
    Start(sim, {"--pieces", "--piece-pause", "40"});
    if (QTest::currentTestFailed())
        return;
    LineEnd line(sim.Device);
    QVERIFY(line.Write(Hex(kReadBlock1)));
    // 249 bytes in pieces of at most 16: at least 16 pieces, 40 ms apart.
    QTRY_COMPARE_WITH_TIMEOUT(line.Received.size(), 249, 10000);
    QVERIFY2(line.Reads >= 4, qPrintable(QString::number(line.Reads)));
    QCOMPARE(line.Received.left(8).toHex(' '), Hex("06 01 72 11 51 03 A1 79").toHex(' '));
}

void TestSimProgram::faultsReachTheLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("frames");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("NAK") << QStringList{"--nak-rate", "1"} << Hex(kReadSource1) << Hex("15");
    QTest::newRow("lost ACK") << QStringList{"--lose-ack-rate", "1"} << Hex(kReadSource1)
                              << Hex("01 4A 11 51 03 A1 51");
    QTest::newRow("corrupted record") << QStringList{"--corrupt-rate", "1"} << Hex(kReadSource1)
                                      << Hex("06 01 4A 11 51 03 A1 AE");
    // Projector 1 says nothing; the answer of projector 2 shows that the line was served.
    QTest::newRow("silent") << QStringList{"--silent", "1"} << Hex(kReadSource1) + Hex(kAdjust2)
                            << Hex("06");
}

void TestSimProgram::faultsReachTheLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, frames);
    QFETCH(QByteArray, answer);
    SimProcess sim;
    Start(sim, arguments);
    if (QTest::currentTestFailed())
        return;
    LineEnd line(sim.Device);
    QVERIFY(line.Write(frames));
    QTRY_COMPARE_WITH_TIMEOUT(line.Received.toHex(' '), answer.toHex(' '), 5000);
}

// Every 20 ms three random bytes, with no projector asked: the same seed, the same bytes.
void TestSimProgram::trickleComesWithoutAnyFrame()
{
    QList<QByteArray> received;
    for (const char* seed : {"7", "7", "8"}) {
        SimProcess sim;
        Start(sim, {"--trickle", "20", "--trickle-bytes", "3", "--seed", seed, "--silent",
                    "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"});
        if (QTest::currentTestFailed())
            return;
        LineEnd line(sim.Device);
        QTRY_VERIFY_WITH_TIMEOUT(line.Received.size() >= 30, 5000);
        QVERIFY2(line.Reads >= 2, qPrintable(QString::number(line.Reads)));
        received.append(line.Received.first(30));
    }
    QCOMPARE(received[1].toHex(' '), received[0].toHex(' '));
    QVERIFY(received[2] != received[0]);
}

void TestSimProgram::verboseLogsTheTraffic()
{
    SimProcess sim;
    Start(sim, {"--verbose"});
    if (QTest::currentTestFailed())
        return;
    LineEnd line(sim.Device);
    QVERIFY(line.Write(Hex(kReadSource1)));
    QByteArray log;
    QTRY_VERIFY_WITH_TIMEOUT(
        (log += sim.Process.readAllStandardError()).contains("sent 06 01 4A 11 51 03 A1 51"), 5000);
    QVERIFY2(log.contains("received 02 00 01 4A 00 00 00 00 4B"), log.constData());
}

QTEST_GUILESS_MAIN(TestSimProgram)
#include "test_sim_program.moc"
