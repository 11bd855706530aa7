// A seeded operator at the desk: the main window on the real serial port against quorvane-sim, and
// a random sequence of what an operator does (keys, a block read in the editor, read all, write
// all, compare, scan, a port change, closing and starting again, an unattended run), while the
// line changes under it (a silent projector, NAKs, late answers, noise, the line removed, also in
// the middle of a run). After every step the test checks what must always hold:
//
// - success: a run that reports success left every block of the range alike on both sides, and a
//   block shown in the editor is one that the projector holds;
// - verdict: every "equal", "differs" and "no file" of a compare says how the block files and the
//   simulator's blocks stand;
// - earlier run: a compare's result holds its own run's blocks only;
// - scan: an address reported as answering holds a projector that answers;
// - port: with a port chosen that leads nowhere, nothing succeeds;
// - quiet link: the link comes to rest after every step;
// - unattended: a run started from the command line ends: the window closes, or an aborted fast
//   setup hands the window back with its error box.
//
// The suite runs the seeds in SuiteSeeds. QUORVANE_OPERATOR_SEED=N replays the sequence of seed N;
// QUORVANE_OPERATOR_SEQUENCES=K runs K sequences from it (tests/e2e/operator_sequences.sh). A
// finding names its seed and step, and the steps taken, so that the sequence can be replayed.

#include "BlockRun.h"
#include "BrowseEdit.h"
#include "ConfigHome.h"
#include "Desk.h"
#include "DeskSetup.h"
#include "FMain.h"
#include "Line.h"
#include "LineView.h"
#include "ScanDialog.h"
#include "SettingsStore.h"
#include "SimBlockFile.h"
#include "SimProjector.h"
#include "SimulatorProcess.h"

#include <memory>
#include <optional>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace
{

constexpr int First = 1;
constexpr int Last = 2;
constexpr int Sources[] = {3, 93};
constexpr int StepsPerSequence = 8;
const quint32 SuiteSeeds[] = {1, 2, 3};
// A run over two projectors takes 42 sequencer ticks, a time-out 1 s, a scan of 16 silent
// addresses some 4 s: the bound leaves room for a busy machine.
constexpr int RunBoundMs = 60000;

enum class Fault { None, Silent, Nak, Late, Noise, Removed };

QString FaultName(Fault fault)
{
    switch (fault) {
    case Fault::None:
        return "sound line";
    case Fault::Silent:
        return "silent projector";
    case Fault::Nak:
        return "NAKs";
    case Fault::Late:
        return "late answers";
    case Fault::Noise:
        return "noise";
    case Fault::Removed:
        return "line removed";
    }
    return {};
}

std::optional<QByteArray> BlockIn(const QString& directory, int p, int s)
{
    QString error;
    if (!QFile::exists(Sim::BlockFile::Path(directory, p, s)))
        return std::nullopt;
    return Sim::BlockFile::Read(Sim::BlockFile::Path(directory, p, s), &error);
}

// The simulator behind a link of the test's own, so that the program's port keeps its device
// while simulators come and go. The projectors' blocks live in files, and outlast a simulator.
class Line
{
public:
    Line()
    {
        QDir().mkpath(Blocks());
        QString error;
        for (int p = First; p <= Last; ++p)
            for (int s : Sources)
                Sim::BlockFile::Write(Sim::BlockFile::Path(Blocks(), p, s),
                                      Sim::Projector(p).Block(s), &error);
    }
    QString Device() const { return Dir.filePath("line"); }
    QString Nowhere() const { return Dir.filePath("nowhere"); }
    QString Blocks() const { return Dir.filePath("projectors"); }

    // A simulator with the fault; the line removed for Fault::Removed.
    bool Serve(Fault fault, int silent, quint32 seed, QString& failure)
    {
        Remove();
        if (fault == Fault::Removed)
            return true;
        QStringList arguments = {"--first",  QString::number(First),
                                 "--last",   QString::number(Last),
                                 "--blocks", Blocks(),
                                 "--seed",   QString::number(seed)};
        if (fault == Fault::Silent)
            arguments += {"--silent", QString::number(silent)};
        if (fault == Fault::Nak)
            arguments += {"--nak-rate", "0.1"};
        if (fault == Fault::Late)
            arguments += {"--delay", "300"};
        if (fault == Fault::Noise)
            arguments += {"--noise-rate", "0.2"};
        Simulator = std::make_unique<SimulatorProcess>();
        if (!Simulator->Start(arguments, failure))
            return false;
        Silent = fault == Fault::Silent ? silent : 0;
        return QFile::link(Simulator->Device, Device());
    }
    // The line goes away at once, as an adapter pulled out.
    void Remove()
    {
        if (Simulator)
            Simulator->Kill();
        Simulator.reset();
        QFile::remove(Device());
        Silent = 0;
    }
    // The addresses where a projector answers now.
    QList<int> Answering() const
    {
        QList<int> answering;
        for (int p = First; Simulator && p <= Last; ++p)
            if (p != Silent)
                answering.append(p);
        return answering;
    }

private:
    QTemporaryDir Dir;
    std::unique_ptr<SimulatorProcess> Simulator;
    int Silent = 0;
};

struct Finding {
    QString invariant;
    QString text;
};

// Counts the close events of a window: a run from the command line ends by closing it.
class CloseWatch : public QObject
{
public:
    bool closed = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        closed = closed || event->type() == QEvent::Close;
        return false;
    }
};

class Operator
{
public:
    explicit Operator(quint32 seed) : Seed(seed), Dice(seed) {}

    QList<Finding> findings;
    QStringList steps;

    void Run()
    {
        ChangeLine(Fault::None);
        OpenWindow({});
        for (int step = 1; step <= StepsPerSequence; ++step) {
            if (Dice.bounded(100) < 40)
                ChangeLine(Fault(Dice.bounded(6)));
            TakeStep();
        }
        if (Form)
            Form->close();
        Form.reset();
        Sim.Remove();
    }

private:
    quint32 Seed;
    QRandomGenerator Dice;
    Line Sim;
    QTemporaryDir BlockDir;
    QStringList Boxes;
    std::unique_ptr<TFormMain> Form;
    CloseWatch Closes;
    int Port = 1; // the port chosen: 1 leads to the simulator, 2 nowhere
    bool RemoveDuringNextRun = false;

    void Note(const QString& step) { steps.append(step); }
    void Find(const QString& invariant, const QString& text)
    {
        findings.append({invariant, QStringLiteral("seed %1 step %2 (%3): %4")
                                        .arg(Seed)
                                        .arg(steps.size())
                                        .arg(steps.isEmpty() ? QString() : steps.last(), text)});
    }

    void ChangeLine(Fault fault)
    {
        const int silent = int(Dice.bounded(First, Last + 1));
        if (fault == Fault::Removed && Dice.bounded(2) == 0) {
            RemoveDuringNextRun = true;
            Note("line removed during the next run");
            return;
        }
        QString failure;
        if (!Sim.Serve(fault, silent, Dice.generate(), failure))
            Find("setup", "the simulator did not start: " + failure);
        Note(fault == Fault::Silent ? QStringLiteral("line: projector %1 silent").arg(silent)
                                    : "line: " + FaultName(fault));
    }

    void OpenWindow(const QStringList& arguments)
    {
        {
            const auto settings = OpenSettingsStore();
            PointCom1At(*settings, Sim.Device());
            settings->setValue("PortDevice2", Sim.Nowhere());
            settings->setValue("ComPort", Port);
            settings->setValue("FirstProjector", First);
            settings->setValue("LastProjector", Last);
            settings->setValue("BlockDirVersion3", BlockDir.path());
            settings->sync();
        }
        Boxes.clear();
        TFormMainOptions options = QuietBoxes(Boxes);
        ShortenTicks(options);
        options.startupIntervalMs = 10;
        options.arguments = arguments;
        Closes.closed = false;
        Form = std::make_unique<TFormMain>(std::move(options));
        Form->installEventFilter(&Closes);
        Form->EditBlockDir->SetPath(BlockDir.path());
    }

    void TakeStep()
    {
        Boxes.clear();
        switch (Dice.bounded(10)) {
        case 0:
            return Key();
        case 1:
            return ReadBlockInTheEditor();
        case 2:
            return BlockRun("read all", Form->ButtonReadAll, false);
        case 3:
            return BlockRun("write all", Form->ButtonWriteAll, false);
        case 4:
        case 5:
            return BlockRun("compare", Form->ButtonCompareAll, true);
        case 6:
            return ScanTheLine();
        case 7:
            return ChoosePort();
        case 8:
            return StartAgain();
        default:
            return Unattended(Dice.bounded(2) == 0 ? "/C3" : "/V3");
        }
    }

    // The link's time-out ends every wait, so the link always comes to rest.
    void WaitForQuietLink()
    {
        if (!QTest::qWaitFor(
                [this] {
                    return Form->Line->AwaitedAnswers() == 0 &&
                           LineView::LineCount(Form->MemoSendQueue) == 0;
                },
                RunBoundMs))
            Find("quiet link", "the link still waits for answers");
    }

    void Key()
    {
        const int p = int(Dice.bounded(First, Last + 1));
        Note(QStringLiteral("key Adjust and Exit on projector %1").arg(p));
        Form->SetCurrentProjector(p);
        Form->SpeedButtonAdjust->click();
        Form->SpeedButtonExit->click();
        WaitForQuietLink();
    }

    // Source 3 or 93, its record and its block, as the operator reads them in the editor.
    void ReadBlockInTheEditor()
    {
        const int p = int(Dice.bounded(First, Last + 1));
        const bool source93 = Dice.bounded(2) == 1;
        Note(QStringLiteral("read block of projector %1 source %2").arg(p).arg(source93 ? 93 : 3));
        Form->SetCurrentProjector(p);
        const QStringList before = LineView::Lines(Form->MemoBlock);
        (source93 ? Form->ButtonSetSource93 : Form->ButtonSetSource3)->click();
        Form->ButtonReadSource->click();
        WaitForQuietLink();
        Form->ButtonReadBlock->click();
        WaitForQuietLink();
        // The block follows its acknowledgement at once; a time-out ends a block cut short.
        if (!QTest::qWaitFor([&] { return LineView::Lines(Form->MemoBlock) != before; }, 1500))
            return;
        const QStringList shown = LineView::Lines(Form->MemoBlock);
        if (shown.isEmpty())
            return;
        QString error;
        const QByteArray block =
            Sim::BlockFile::Parse(shown.join("\r\n").toLatin1(), &error).value_or(QByteArray());
        if (block != BlockIn(Sim.Blocks(), p, 3) && block != BlockIn(Sim.Blocks(), p, 93))
            Find("success", QStringLiteral("the editor shows a block that projector %1 does not "
                                           "hold")
                                .arg(p));
    }

    void BlockRun(const QString& name, QPushButton* button, bool compare)
    {
        Note(name);
        const bool remove = std::exchange(RemoveDuringNextRun, false);
        QTimer removal;
        removal.setSingleShot(true);
        QObject::connect(&removal, &QTimer::timeout, [this] { Sim.Remove(); });
        if (remove)
            removal.start(int(Dice.bounded(3000)));
        button->click();
        if (!QTest::qWaitFor([this] { return !Form->TimerBlocks->isActive(); }, RunBoundMs))
            Find("quiet link", name + " did not end");
        CheckRun(compare);
    }

    // What a run that has ended says, against both sides of the line.
    void CheckRun(bool compare)
    {
        const bool readSuccess = Boxes.contains("All projectors successfully readed!");
        const bool writeSuccess = Boxes.contains("All projectors successfully updated!");
        if ((readSuccess || writeSuccess || (compare && AllEqual(RunComparisons()))) && Port != 1)
            Find("port", "success reported with COM2 chosen, which leads nowhere");
        if (readSuccess || writeSuccess) {
            for (int p = First; p <= Last; ++p)
                for (int s : Sources)
                    if (BlockIn(BlockDir.path(), p, s) != BlockIn(Sim.Blocks(), p, s))
                        Find("success",
                             QStringLiteral("success reported, yet projector %1 source %2 differs "
                                            "from its file")
                                 .arg(p)
                                 .arg(s));
        }
        if (compare)
            CheckComparisons();
    }

    // The comparisons of the last compare run: as many as its log has lines.
    QList<TBlockComparison> RunComparisons() const
    {
        const qsizetype compared = LineView::Lines(Form->MemoLogBlocks)
                                       .filter(QRegularExpression("^Compared Projector"))
                                       .size();
        const QList<TBlockComparison> results = CompareResults();
        return results.mid(qMax<qsizetype>(0, results.size() - compared));
    }

    // The comparisons of the last run started; none before the first.
    QList<TBlockComparison> CompareResults() const
    {
        return Form->Run ? Form->Run->CompareResults : QList<TBlockComparison>{};
    }

    void CheckComparisons()
    {
        const QList<TBlockComparison> run = RunComparisons();
        if (CompareResults().size() != run.size())
            Find("earlier run", QStringLiteral("the compare's result holds %1 blocks, its run "
                                               "compared %2")
                                    .arg(CompareResults().size())
                                    .arg(run.size()));
        for (const TBlockComparison& c : run) {
            const auto file = BlockIn(BlockDir.path(), c.projector, c.source);
            const auto held = BlockIn(Sim.Blocks(), c.projector, c.source);
            const bool sound = c.outcome == TBlockComparison::Outcome::Equal ? file == held
                               : c.outcome == TBlockComparison::Outcome::Differs
                                   ? file && file != held
                               : c.outcome == TBlockComparison::Outcome::NoFile ? !file
                                                                                : true;
            if (!sound)
                Find("verdict", QStringLiteral("projector %1 source %2: \"%3\" is not how the file "
                                               "and the projector stand")
                                    .arg(c.projector)
                                    .arg(c.source)
                                    .arg(c.Text()));
        }
    }

    void ScanTheLine()
    {
        Note("scan");
        Form->ScanProjectors1->trigger();
        if (!Form->Desk->ScanRun())
            Form->ScanDialog->ButtonScanAgain->click();
        if (!QTest::qWaitFor([this] { return !Form->Desk->ScanRun(); }, RunBoundMs))
            Find("unattended", "the scan did not end");
        const QList<int> answering = Port == 1 ? Sim.Answering() : QList<int>();
        for (int addr = 1; addr <= TScanReport::AddressCount; ++addr) {
            if (Form->Desk->LastScan().Report.Result(addr).reply == TScanReply::Answered &&
                !answering.contains(addr))
                Find(Port == 1 ? "scan" : "port",
                     QStringLiteral("address %1 reported as answering").arg(addr));
        }
        Form->ScanDialog->close();
    }

    void ChoosePort()
    {
        Port = Port == 1 ? 2 : 1;
        Note(QStringLiteral("choose COM%1").arg(Port));
        Form->ComboBoxComPort->setCurrentIndex(Port);
    }

    void StartAgain()
    {
        Note("close and start again");
        Form->close();
        Form.reset();
        OpenWindow({});
    }

    // The program started with the switch, over the block files as its set.
    void Unattended(const QString& run)
    {
        Note("start with " + run);
        Form->close();
        Form.reset();
        OpenWindow({run});
        // The run has stopped once the startup tick has started it and the sequencer rests.
        const bool stopped = QTest::qWaitFor(
            [this] {
                return Closes.closed ||
                       (!Form->TimerStartup->isActive() && !Form->TimerBlocks->isActive());
            },
            RunBoundMs);
        const bool handedBack = !Form->Unattended && !Boxes.isEmpty();
        if (!stopped || !(Closes.closed || (run == "/V3" && handedBack)))
            Find("unattended", QStringLiteral("%1 is still open: %2")
                                   .arg(run, Boxes.isEmpty() ? "no box" : Boxes.join(" / ")));
        if (Closes.closed && run == "/V3" && Form->ExitStatus() == 0) {
            for (int p = First; p <= Last; ++p)
                for (int s : Sources)
                    if (BlockIn(BlockDir.path(), p, s) != BlockIn(Sim.Blocks(), p, s))
                        Find("success", QStringLiteral("/V3 ended in success, yet projector %1 "
                                                       "source %2 differs from its file")
                                            .arg(p)
                                            .arg(s));
        }
        if (run == "/C3")
            CheckComparisons();
        Form.reset();
        OpenWindow({});
    }
};

quint32 EnvironmentNumber(const char* name, quint32 fallback)
{
    bool ok = false;
    const quint32 value = qEnvironmentVariable(name).toUInt(&ok);
    return ok ? value : fallback;
}

} // namespace

class TestE2eOperator : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;

private slots:
    void initTestCase() { QVERIFY(configHome.IsValid()); }

    void invariantsHoldThroughoutASequence_data()
    {
        QTest::addColumn<quint32>("seed");
        if (qEnvironmentVariableIsSet("QUORVANE_OPERATOR_SEED") ||
            qEnvironmentVariableIsSet("QUORVANE_OPERATOR_SEQUENCES")) {
            const quint32 first = EnvironmentNumber("QUORVANE_OPERATOR_SEED", 1);
            const quint32 count = EnvironmentNumber("QUORVANE_OPERATOR_SEQUENCES", 1);
            for (quint32 seed = first; seed < first + count; ++seed)
                QTest::addRow("seed %u", seed) << seed;
            return;
        }
        for (quint32 seed : SuiteSeeds)
            QTest::addRow("seed %u", seed) << seed;
    }
    void invariantsHoldThroughoutASequence()
    {
        QFETCH(quint32, seed);
        Operator desk(seed);
        desk.Run();
        QStringList failures;
        for (const Finding& finding : desk.findings) {
            // One line per finding for operator_sequences.sh to count.
            qInfo("FINDING %s: %s", qPrintable(finding.invariant), qPrintable(finding.text));
            failures.append(finding.invariant + ": " + finding.text);
        }
        QVERIFY2(failures.isEmpty(),
                 qPrintable(failures.join('\n') + "\nsteps: " + desk.steps.join("; ") +
                            QStringLiteral("\nreplay: QUORVANE_OPERATOR_SEED=%1").arg(seed)));
    }
};

QTEST_MAIN(TestE2eOperator)
#include "test_e2e_operator.moc"
