// The program on a real line: the main window with its real serial port against quorvane-sim on
// a pseudo-terminal. A read of sources 3 and 93 of the two highest addresses and a write back;
// then one run for each fault the simulator can inject, each of which must end as the program's
// behaviour says, be told by the traffic log and the sequencer log, and lose or truncate no block
// file on either side of the line; and runs over the simulator's line served on the loopback
// network, as a serial device server serves it, raw and under Telnet COM port control. Only the
// timer intervals are shortened.

#include "BlockFile.h"
#include "BrowseEdit.h"
#include "ConfigHome.h"
#include "DeskSetup.h"
#include "FMain.h"
#include "Line.h"
#include "LineView.h"
#include "PortSettings.h"
#include "SettingsStore.h"
#include "SimBlockFile.h"
#include "SimFaults.h"
#include "SimulatorProcess.h"
#include "UTools.h"

#include <algorithm>
#include <functional>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

namespace
{

constexpr int Sources[] = {3, 93};
constexpr int ReadRun = 1;
constexpr int WriteRun = 2;

// Send tick, sequencer tick and the gathering of received bytes: the shortened ticks of the
// end-to-end tests, unless a scenario needs longer ones.
struct Intervals {
    int sendMs = ShortSendTickMs;
    int blocksMs = ShortSequencerTickMs;
    int gatherMs = ShortGatherMs;
};

// The blocks that the simulated projectors keep when a run starts, and the ones on the program's
// side (the files of its block directory). Every block differs from every other one and holds
// the start byte 0x02, so that the frame offset is exercised.
QByteArray ProjectorBlock(int projector, int source)
{
    QByteArray block(240, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((projector * 37 + source * 11 + i * 5) & 0xFF);
    return block;
}

QByteArray DiskBlock(int projector, int source)
{
    QByteArray block(240, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((projector * 53 + source * 17 + i * 3 + 128) & 0xFF);
    return block;
}

// A block for the program's side whose block-write frame carries 0xFF, the Telnet command byte:
// it holds runs of 0xFD, 0xFE and 0xFF and no 0x02, so that the frame offset stays small and
// one of them becomes 0xFF on the wire.
QByteArray DiskBlockWithIac(int projector, int source)
{
    QByteArray block = DiskBlock(projector, source);
    for (int i = 0; i < block.size(); ++i) {
        if (i % 8 < 3)
            block[i] = char(0xFD + i % 8);
        else if (block[i] == 0x02)
            block[i] = 0x03;
    }
    return block;
}

QByteArray ReadAll(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The first seed with which the simulator's dice, at this rate, strike at roll `hit` (counted
// from 0) and at no other of the first `rolls` rolls. Each fault has dice of its own kind: one
// roll per good frame for a NAK, per acknowledgement byte for a lost one, per answer record for
// a corrupted one, in the order the line carries them.
quint32 SeedStrikingOnlyAt(int hit, int rolls, double rate = 0.05)
{
    for (quint32 seed = 1;; ++seed) {
        Sim::FaultDice dice(seed);
        int i = 0;
        while (i < rolls && dice.Roll(rate) == (i == hit))
            ++i;
        if (i == rolls)
            return seed;
    }
}

// True when the lines hold lines matching each of the patterns, in this order.
bool MatchesInOrder(const QStringList& lines, const QStringList& patterns)
{
    qsizetype next = 0;
    for (const QString& line : lines) {
        if (next < patterns.size() && QRegularExpression(patterns[next]).match(line).hasMatch())
            ++next;
    }
    return next == patterns.size();
}

// True when the lines hold lines beginning with each of the prefixes, in this order.
bool ContainsInOrder(const QStringList& lines, const QStringList& prefixes)
{
    qsizetype next = 0;
    for (const QString& line : lines) {
        if (next < prefixes.size() && line.startsWith(prefixes[next]))
            ++next;
    }
    return next == prefixes.size();
}

// Every line put on top of a line view, oldest first, also those that the traffic log's limit
// has dropped since; whenOn calls back on the line that begins with a prefix. It listens for as
// long as it lives, which may be shorter than the view.
class LineRecorder : public QObject
{
public:
    explicit LineRecorder(QPlainTextEdit* view) : View(view)
    {
        QObject::connect(view->document(), &QTextDocument::contentsChange, this,
                         [this](int from, int, int added) {
                             if (from != 0 || added == 0)
                                 return;
                             const QString line = View->document()->firstBlock().text();
                             Lines.append(line);
                             if (Then && line.startsWith(Prefix))
                                 std::exchange(Then, nullptr)();
                         });
    }

    void WhenOn(const QString& prefix, std::function<void()> then)
    {
        Prefix = prefix;
        Then = std::move(then);
    }

    QStringList Lines;

private:
    QPlainTextEdit* View;
    QString Prefix;
    std::function<void()> Then;
};

struct BlockId {
    int projector;
    int source;
    bool operator==(const BlockId&) const = default;
};

struct Scenario {
    int mode = ReadRun;
    // A write run started as the fast setup for version 3.1, from its configured directory.
    bool fastSetup = false;
    int first = 1;
    int last = 1;
    QStringList simArguments;
    // The port opens the simulator's network address instead of its device (--tcp, --rfc2217).
    bool overNetwork = false;
    // The blocks of the program's block directory.
    QByteArray (*diskBlock)(int, int) = DiskBlock;
    Intervals intervals;
    // The simulator is killed when the sequencer log gains a line beginning with this.
    QString killOn;
    // What the run must end with, and lines that the logs must hold in this order.
    QStringList boxes;
    QStringList traffic;
    QStringList sequencer;
    // Patterns that lines of the simulator's log (--verbose) must match, in this order.
    QStringList simLog;
    // The blocks that crossed the line: read into files, or written into projectors.
    QList<BlockId> landed;
};

} // namespace

Q_DECLARE_METATYPE(Scenario)

class TestE2eLine : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;

    // A window on COM1, which leads to the simulator's line, over the projectors first..last.
    struct Desk {
        QStringList boxes;
        std::unique_ptr<TFormMain> form;
        std::unique_ptr<LineRecorder> traffic;
        std::unique_ptr<LineRecorder> sequencer;
    };

    static void OpenDesk(Desk& desk, const QString& device, int first, int last,
                         Intervals intervals, const QString& blockDir)
    {
        const auto settings = OpenSettingsStore();
        PointCom1At(*settings, device);
        settings->sync();

        TFormMainOptions options;
        options.sendIntervalMs = intervals.sendMs;
        options.receiveGatherMs = intervals.gatherMs;
        options.blocksIntervalMs = intervals.blocksMs;
        options.confirm = [](const QString&) { return true; };
        options.message = [&desk](TMessageKind kind, const QString& text) {
            desk.boxes.append((kind == TMessageKind::Error ? "error: " : "information: ") + text);
        };
        desk.form = std::make_unique<TFormMain>(std::move(options));
        desk.form->SetFirstProjector(first);
        desk.form->SetLastProjector(last);
        desk.form->EditBlockDir->SetPath(blockDir);
        desk.traffic = std::make_unique<LineRecorder>(desk.form->MemoLog);
        desk.sequencer = std::make_unique<LineRecorder>(desk.form->MemoLogBlocks);
    }

    // Starts a run and waits for its end: a run takes 21 ticks per projector, and the bound
    // leaves room for sixteen.
    static bool Run(Desk& desk, int mode, Intervals intervals, bool fastSetup = false)
    {
        if (fastSetup) {
            desk.form->EditPath31->SetPath(desk.form->EditBlockDir->Path());
            desk.form->ButtonV3Click();
        } else if (mode == ReadRun) {
            desk.form->ButtonReadAllClick();
        } else {
            desk.form->ButtonWriteAllClick();
        }
        return QTest::qWaitFor([&] { return !desk.form->TimerBlocks->isActive(); },
                               400 * intervals.blocksMs + 30000);
    }

    static void WriteBlockFiles(const QString& directory, int first, int last,
                                QByteArray (*block)(int, int))
    {
        for (int p = first; p <= last; ++p)
            for (int s : Sources) {
                QString error;
                QVERIFY2(Sim::BlockFile::Write(Sim::BlockFile::Path(directory, p, s), block(p, s),
                                               &error),
                         qPrintable(error));
            }
    }

private slots:
    void initTestCase() { QVERIFY(configHome.IsValid()); }

    // The highest addresses: two-digit file names, and address 16 at the end of the range.
    void readAndWriteBackTheHighestAddresses()
    {
        constexpr int First = 15;
        constexpr int Last = 16;
        QTemporaryDir simBlocks, blockDir;
        WriteBlockFiles(simBlocks.path(), First, Last, ProjectorBlock);
        SimulatorProcess sim;
        QString failure;
        QVERIFY2(sim.Start({"--first", QString::number(First), "--last", QString::number(Last),
                            "--blocks", simBlocks.path()},
                           failure),
                 qPrintable(failure));
        const Intervals intervals;
        Desk desk;
        OpenDesk(desk, sim.Device, First, Last, intervals, blockDir.path());

        QVERIFY(Run(desk, ReadRun, intervals));
        QCOMPARE(desk.boxes, QStringList{"information: All projectors successfully readed!"});
        QVERIFY(QFile::exists(blockDir.filePath("Projector16_Source93.txt")));
        for (int p = First; p <= Last; ++p)
            for (int s : Sources)
                QCOMPARE(ReadAll(BlockFile::FileName(blockDir.path(), p, s)),
                         Sim::BlockFile::Format(ProjectorBlock(p, s)));

        // A new set for every projector, written over the blocks just read.
        WriteBlockFiles(blockDir.path(), First, Last, DiskBlock);
        desk.boxes.clear();
        QVERIFY(Run(desk, WriteRun, intervals));
        QCOMPARE(desk.boxes, QStringList{"information: All projectors successfully updated!"});
        for (int p = First; p <= Last; ++p)
            for (int s : Sources)
                QCOMPARE(ReadAll(Sim::BlockFile::Path(simBlocks.path(), p, s)),
                         Sim::BlockFile::Format(DiskBlock(p, s)));
        QVERIFY(!desk.traffic->Lines.join('\n').contains("TIMEOUT"));
    }

    void faultOnTheLine_data()
    {
        QTest::addColumn<Scenario>("scenario");
        const QString readError = "error: Error while reading blocks from projectors, please try "
                                  "again!";
        const QString writeError = "error: Error while writing blocks to projectors, please try "
                                   "again!";
        const QString aborted = "ERRORFLAG set, program aborted!";
        // A write run over one projector puts 11 frames on the line, each drawing one
        // acknowledgement: key 3, read source, block head, block data (source 3), keys 9 and 3,
        // read source, head, data (source 93), key 3, read source.
        const int writeRunFrames = 11;
        // A read run answers five records per projector: read source and read block for each
        // source, and the last read source.
        const int readRunRecords = 5;

        Scenario nak;
        nak.mode = WriteRun;
        nak.simArguments = {"--nak-rate", "0.05", "--seed",
                            QString::number(SeedStrikingOnlyAt(8, writeRunFrames))};
        nak.boxes = {"error: Error while writing blocks to projectors: 1 block was refused, "
                     "please try again!"};
        nak.traffic = {"< NAK"};
        nak.sequencer = {"Processing Projector 1",
                         "ERROR, block refused by Projector 1 Source 93 (NAK)", "Finished"};
        nak.landed = {{1, 3}};
        QTest::newRow("NAK for a block's data") << nak;

        Scenario lostAck;
        lostAck.mode = WriteRun;
        lostAck.simArguments = {"--lose-ack-rate", "0.05", "--seed",
                                QString::number(SeedStrikingOnlyAt(3, writeRunFrames))};
        lostAck.boxes = {writeError};
        lostAck.traffic = {"TIMEOUT (answers):1"};
        lostAck.sequencer = {"ERROR, block not accepted by Projector 1 Source 3", aborted};
        // The projector took the block; only its acknowledgement went missing.
        lostAck.landed = {{1, 3}};
        QTest::newRow("lost acknowledgement of a block's data") << lostAck;

        Scenario corrupt;
        corrupt.simArguments = {"--corrupt-rate", "0.05", "--seed",
                                QString::number(SeedStrikingOnlyAt(2, readRunRecords))};
        corrupt.boxes = {readError};
        corrupt.traffic = {"CHKS-Error!("};
        corrupt.sequencer = {"Set Source 93", "Read Source", "TIMEOUT!", aborted};
        corrupt.landed = {{1, 3}};
        QTest::newRow("corrupted source record") << corrupt;

        Scenario pieces;
        pieces.simArguments = {"--pieces", "--piece-pause", "2"};
        // A block answer in some thirty pieces takes 100 ms, and longer on a busy machine; the
        // answer still incomplete may take 2 s before it times out.
        pieces.intervals = {20, 250, 20};
        pieces.boxes = {"information: All projectors successfully readed!"};
        pieces.traffic = {"Data missing :", "< BLOCK240:"};
        pieces.sequencer = {"Finished"};
        pieces.landed = {{1, 3}, {1, 93}};
        QTest::newRow("answers in pieces") << pieces;

        // Every answer comes 400 ms late, so both pieces of a block write are acknowledged after
        // step 7: a slow projector that stores its block before it acknowledges.
        Scenario slow;
        slow.mode = WriteRun;
        slow.simArguments = {"--delay", "400"};
        slow.intervals = {20, 250, 20}; // a time-out after 2 s, well above the delay
        slow.boxes = {"information: All projectors successfully updated!"};
        slow.sequencer = {"Block transfered to Projector 1 Source 3 (late acknowledgement)",
                          "Block transfered to Projector 1 Source 93 (late acknowledgement)",
                          "Finished"};
        slow.landed = {{1, 3}, {1, 93}};
        QTest::newRow("slow projector") << slow;

        Scenario silent;
        silent.last = 2;
        silent.simArguments = {"--silent", "2"};
        silent.boxes = {readError};
        silent.traffic = {"TIMEOUT (answers):1"};
        silent.sequencer = {"Processing Projector 2", aborted};
        silent.landed = {{1, 3}, {1, 93}};
        QTest::newRow("silent projector") << silent;

        // The line goes away between the two blocks of a projector: once the first is accepted.
        Scenario removed;
        removed.mode = WriteRun;
        removed.killOn = "Block transfered";
        removed.boxes = {writeError};
        // The device has gone with the line: the next frame says why the port does not open.
        removed.traffic = {"PORT LOST: ", "PORT: cannot open ", ">* "};
        removed.sequencer = {"Processing Projector 1", "Block transfered", "PORT: cannot open ",
                             aborted};
        removed.landed = {{1, 3}};
        QTest::newRow("line's device removed") << removed;

        // The same installation behind a serial device server. Blocks hold 0xFF, which is the
        // Telnet command byte: the write runs carry it in their frames, the read runs in the
        // block answers.
        const QString settings =
            "rfc2217: line settings 9600 baud, 8 data bits, parity NONE, 1 stop bit, outbound flow "
            "control NONE, inbound flow control NONE, DTR ON, RTS OFF";
        for (const QString& server : {QStringLiteral("--tcp"), QStringLiteral("--rfc2217")}) {
            const QStringList serverArguments = {server, "0", "--verbose"};
            const QStringList lineSettings =
                server == "--rfc2217" ? QStringList{settings} : QStringList();

            Scenario fastSetup;
            fastSetup.mode = WriteRun;
            fastSetup.fastSetup = true;
            fastSetup.overNetwork = true;
            fastSetup.simArguments = serverArguments;
            fastSetup.diskBlock = DiskBlockWithIac;
            fastSetup.boxes = {"information: All projectors successfully updated!"};
            fastSetup.traffic = {"> 02"};
            fastSetup.sequencer = {"Processing Projector 1", "Finished"};
            fastSetup.simLog = lineSettings + QStringList{"received [0-9A-F ]*\\bFF\\b"};
            fastSetup.landed = {{1, 3}, {1, 93}};
            QTest::addRow("fast setup, server %s", qPrintable(server)) << fastSetup;

            Scenario read;
            read.overNetwork = true;
            read.simArguments = serverArguments;
            read.boxes = {"information: All projectors successfully readed!"};
            read.traffic = {"< BLOCK240:"};
            read.sequencer = {"Finished"};
            read.simLog = lineSettings + QStringList{"sent [0-9A-F ]*\\bFF\\b"};
            read.landed = {{1, 3}, {1, 93}};
            QTest::addRow("read run, server %s", qPrintable(server)) << read;

            // The server going away is an adapter pulled out: the port is lost, the next frame
            // tries to open it again and fails.
            Scenario stopped = removed;
            stopped.overNetwork = true;
            stopped.simArguments = serverArguments;
            QTest::addRow("server stopped mid-run, %s", qPrintable(server)) << stopped;
        }
    }

    // A server that cannot be reached: the frame waits in the queue while the connection is
    // tried, the window goes on, and within the connection time the frame is logged as not sent.
    void networkPortThatDoesNotOpen_data()
    {
        QTest::addColumn<QString>("address");
        QTcpServer closed; // its port is free again once the server is gone
        closed.listen(QHostAddress::LocalHost);
        QTest::newRow("nobody listens")
            << QStringLiteral("tcp://127.0.0.1:%1").arg(closed.serverPort());
        // The reserved top-level name .invalid never resolves, with or without a network.
        QTest::newRow("host does not exist") << "rfc2217://projectors.quorvane.invalid:4001";
    }
    void networkPortThatDoesNotOpen()
    {
        QFETCH(QString, address);
        const QByteArray adjust = QByteArray::fromHex("02 00 01 09 00 00 00 00 0A");
        const QString notSent = ">* " + UTools::BytesToHexLine(adjust);
        QTemporaryDir blockDir;
        Desk desk;
        OpenDesk(desk, address, 1, 1, Intervals{}, blockDir.path());

        QElapsedTimer clock;
        clock.start();
        desk.form->Line->QueueFrame(adjust);
        // The tick that started the connection has returned without an outcome.
        QCOMPARE(LineView::Lines(desk.form->MemoSendQueue),
                 QStringList{UTools::BytesToHexLine(adjust)});
        QVERIFY(!desk.traffic->Lines.contains(notSent));
        int turnsOfTheEventLoop = 0;
        QTimer responsive;
        QObject::connect(&responsive, &QTimer::timeout, [&] { ++turnsOfTheEventLoop; });
        responsive.start(0);

        QTRY_VERIFY_WITH_TIMEOUT(desk.traffic->Lines.contains(notSent), 5000);
        QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(turnsOfTheEventLoop > 0);
        QCOMPARE(desk.form->Line->AwaitedAnswers(), 0);
        QCOMPARE(desk.form->Line->ErrorFlag(), false);
    }

    void faultOnTheLine()
    {
        QFETCH(Scenario, scenario);
        QTemporaryDir simBlocks, blockDir;
        WriteBlockFiles(simBlocks.path(), scenario.first, scenario.last, ProjectorBlock);
        WriteBlockFiles(blockDir.path(), scenario.first, scenario.last, scenario.diskBlock);
        SimulatorProcess sim;
        QString failure;
        QVERIFY2(
            sim.Start(QStringList{"--first", QString::number(scenario.first), "--last",
                                  QString::number(scenario.last), "--blocks", simBlocks.path()} +
                          scenario.simArguments,
                      failure),
            qPrintable(failure));
        // Started once the program has lost its line, as another test on the machine may start
        // one then: it takes the pseudo-terminal number that the killed simulator freed.
        SimulatorProcess bystander;
        Desk desk;
        OpenDesk(desk, scenario.overNetwork ? sim.NetworkAddress : sim.Device, scenario.first,
                 scenario.last, scenario.intervals, blockDir.path());
        if (!scenario.killOn.isEmpty()) {
            desk.sequencer->WhenOn(scenario.killOn, [&sim] { sim.Kill(); });
            desk.traffic->WhenOn("PORT LOST: ", [&bystander] {
                QString failure;
                QVERIFY2(bystander.Start({}, failure), qPrintable(failure));
            });
        }

        QVERIFY(Run(desk, scenario.mode, scenario.intervals, scenario.fastSetup));
        QCOMPARE(desk.boxes, scenario.boxes);
        const QStringList simLog = sim.TakeStandardError().split('\n');
        QVERIFY2(MatchesInOrder(simLog, scenario.simLog), qPrintable(simLog.join('\n')));
        QVERIFY2(ContainsInOrder(desk.traffic->Lines, scenario.traffic),
                 qPrintable(desk.traffic->Lines.join('\n')));
        QVERIFY2(ContainsInOrder(desk.sequencer->Lines, scenario.sequencer),
                 qPrintable(desk.sequencer->Lines.join('\n')));
        // A line that went away stays away: no frame after that reaches any line.
        const auto lost =
            std::find_if(desk.traffic->Lines.cbegin(), desk.traffic->Lines.cend(),
                         [](const QString& line) { return line.startsWith("PORT LOST: "); });
        QVERIFY2(std::none_of(lost, desk.traffic->Lines.cend(),
                              [](const QString& line) { return line.startsWith("> "); }),
                 qPrintable(desk.traffic->Lines.join('\n')));

        // Each file on both sides is whole: the new block where one crossed the line, the old one
        // everywhere else.
        for (int p = scenario.first; p <= scenario.last; ++p)
            for (int s : Sources) {
                const bool landed = scenario.landed.contains(BlockId{p, s});
                const QByteArray programSide = ReadAll(BlockFile::FileName(blockDir.path(), p, s));
                const QByteArray projectorSide =
                    ReadAll(Sim::BlockFile::Path(simBlocks.path(), p, s));
                if (scenario.mode == ReadRun) {
                    QCOMPARE(programSide,
                             Sim::BlockFile::Format(landed ? ProjectorBlock(p, s)
                                                           : scenario.diskBlock(p, s)));
                    QCOMPARE(projectorSide, Sim::BlockFile::Format(ProjectorBlock(p, s)));
                } else {
                    QCOMPARE(programSide, Sim::BlockFile::Format(scenario.diskBlock(p, s)));
                    QCOMPARE(projectorSide, Sim::BlockFile::Format(landed ? scenario.diskBlock(p, s)
                                                                          : ProjectorBlock(p, s)));
                }
            }
    }
};

QTEST_MAIN(TestE2eLine)
#include "test_e2e_line.moc"
