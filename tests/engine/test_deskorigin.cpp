// The desk's origin: every frame queued through a desk that serves another program carries that
// program's name to the frames' lines of the traffic log, whichever request queued it (a command
// at once, a command run, a block program, the scan); a desk without an origin logs its frames
// as ever.

#include "Desk.h"
#include "DeskCommandRun.h"
#include "Line.h"
#include "ScriptedLine.h"
#include "SettledLine.h"

#include <memory>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// A desk on port 1 over scripted projector 1 (the range 1..1), its send tick driven by the
// test, with the traffic log's frame lines ("ADD: ", "> ", ">* ").
struct OriginDesk {
    ScriptedLine* port = new ScriptedLine; // owned by the line
    TLine line{port, 50};
    TDesk desk{line, 50};
    QTemporaryDir dir;
    QStringList frameLines;

    OriginDesk()
    {
        line.StopSendTick();
        line.ChoosePort(1);
        desk.SetRange(1, 1);
        QObject::connect(&line, &TLine::LogLine, [this](const QString& text) {
            if (text.startsWith("ADD: ") || text.startsWith("> ") || text.startsWith(">* "))
                frameLines.append(text);
        });
    }

    bool Settle() { return SettleLine(line, *port); }

    // Runs the request named until it has queued and sent frames.
    void Run(const QString& path)
    {
        if (path == "queue") {
            desk.Queue(QStringLiteral("key enter"), 1);
            QVERIFY(Settle());
        } else if (path == "command run") {
            TDeskRequest request;
            request.KeyName = QStringLiteral("enter");
            request.Projector = 1;
            const std::unique_ptr<TDeskCommandRun> run = desk.CommandRun(request);
            QSignalSpy settled(run.get(), &TDeskCommandRun::Settled);
            run->Start();
            QTRY_VERIFY_WITH_TIMEOUT(Settle() && settled.size() == 1, 5000);
        } else if (path == "block program") {
            TDeskRequest request;
            request.Command = TDeskCommand::ReadAll;
            QVERIFY(desk.BlockPrograms().Start(BlockProgramOf(request, dir.path())));
            for (int tick = 0; tick < 200 && desk.BlockPrograms().Running(); ++tick) {
                desk.BlockPrograms().Tick();
                QVERIFY(Settle());
            }
            QVERIFY(!desk.BlockPrograms().Running());
        } else if (path == "scan") {
            QVERIFY(desk.StartScan());
            desk.CancelScan();
            for (int tick = 0; tick < 200 && desk.ScanRun(); ++tick) {
                QVERIFY(Settle());
                line.TimerSendTimer();
                desk.TickScan();
            }
            QVERIFY(!desk.ScanRun());
        }
    }
};

} // namespace

class TestDeskOrigin : public QObject
{
    Q_OBJECT

private slots:
    void framesCarryTheDesksOrigin_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("origin");
        for (const char* path : {"queue", "command run", "block program", "scan"}) {
            QTest::addRow("%s, for another program", path) << path << "quorvanectl 4242";
            QTest::addRow("%s, the program's own", path) << path << "";
        }
    }
    void framesCarryTheDesksOrigin()
    {
        QFETCH(QString, path);
        QFETCH(QString, origin);
        OriginDesk d;
        d.desk.SetOrigin(origin);
        d.Run(path);
        if (QTest::currentTestFailed())
            return;

        QVERIFY(!d.frameLines.filter(QRegularExpression("^ADD: ")).isEmpty());
        QVERIFY(!d.frameLines.filter(QRegularExpression("^> ")).isEmpty());
        const QString suffix = origin.isEmpty() ? QString() : " (" + origin + ")";
        for (const QString& line : std::as_const(d.frameLines)) {
            // A frame's line is its hex line (pairs and blanks), then the origin when it has one.
            const QString hex = line.section(' ', 1).chopped(suffix.size());
            QVERIFY2(line.endsWith(suffix), qPrintable(line));
            QVERIFY2(QRegularExpression("^[0-9A-F]{2}( [0-9A-F]{2})*$").match(hex).hasMatch(),
                     qPrintable(line));
        }
    }
};

QTEST_MAIN(TestDeskOrigin)
#include "test_deskorigin.moc"
