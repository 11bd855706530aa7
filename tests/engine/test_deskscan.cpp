// The desk's scan: what it tells of each address, of where the scan stands and of its end, in the
// words of quorvanectl and of the dialog, with the closing object and the exit status; and the
// scan run by the desk on a line over a fake port, the projectors played by the test.

#include "AnswerBytes.h"
#include "Desk.h"
#include "FakeCommPortDriver.h"
#include "Line.h"
#include "UBarco.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace
{

using SourceMap = QMap<int, int>; // address -> source

QJsonObject Object(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// A report of a scan that ended as end tells, done with the first `done` addresses: those in
// `sources` answered, the others did not.
TScanReport Report(TScanReport::End end, int done, const SourceMap& sources, int strayBytes = 0)
{
    TScanReport report;
    report.end = end;
    report.strayBytes = strayBytes;
    for (int addr = 1; addr <= done; ++addr) {
        report.Result(addr).reply =
            sources.contains(addr) ? TScanReply::Answered : TScanReply::NoAnswer;
        report.Result(addr).source = sources.value(addr);
    }
    return report;
}

// A desk on a line over a fake port on port 1, whose send tick and scan tick the test drives at
// the same rate. The projectors at the addresses in `sources` acknowledge "read source" and send
// their record at once; all others are silent.
struct ScanDesk {
    FakeCommPortDriver* port = new FakeCommPortDriver; // owned by the line
    TLine line{port, 50};
    TDesk desk{line, 50};
    SourceMap sources;
    qsizetype looked = 0; // frames written that the projectors have looked at
    QList<int> told;      // the addresses of every ScanAddressDone, in order
    QList<TScanResult> results;
    QStringList progress; // every ScanProgress, as quorvanectl's line
    QList<TScanEnd> ends; // every ScanFinished

    ScanDesk()
    {
        line.StopSendTick();
        line.ChoosePort(1);
        QObject::connect(&desk, &TDesk::ScanAddressDone,
                         [this](int addr, const TScanResult& result) {
                             told.append(addr);
                             results.append(result);
                         });
        QObject::connect(&desk, &TDesk::ScanProgress, [this](const TLineScan& state) {
            progress.append(ScanProgressLine(state));
        });
        QObject::connect(&desk, &TDesk::ScanFinished,
                         [this](const TScanEnd& end) { ends.append(end); });
    }

    bool Start()
    {
        const bool started = desk.StartScan();
        Answer();
        return started;
    }

    void Tick()
    {
        line.TimerSendTimer();
        desk.TickScan();
        Answer();
    }

    void TickToEnd()
    {
        for (int ticks = 0; desk.ScanRun() && ticks < 10000; ++ticks)
            Tick();
    }

    void TickUntilAsking(int addr)
    {
        for (int i = 0; i < 1000 && !(desk.ScanRun() && desk.ScanRun()->State().address == addr);
             ++i)
            Tick();
        QVERIFY(desk.ScanRun());
        QCOMPARE(desk.ScanRun()->State().address, addr);
    }

    void Answer()
    {
        for (; looked < port->written.size(); ++looked)
            for (auto it = sources.cbegin(); it != sources.cend(); ++it)
                if (port->written[looked] == UBarco::BuildCommand(UBarco::Byte(it.key()),
                                                                  UBarco::Cmd::ReadSourceRecord, 0,
                                                                  0, 0, 0))
                    port->Receive(QByteArray(1, char(UBarco::Ack)) +
                                  AnswerBytes::Record(AnswerBytes::Byte(it.key()),
                                                      UBarco::Cmd::ReadSourceRecord, 0, 0,
                                                      AnswerBytes::Byte(it.value()), 0));
    }
};

} // namespace

class TestDeskScan : public QObject
{
    Q_OBJECT

private slots:
    // Each address as the scan is done with it: the line for people and the JSON object, with
    // its source when it answered and else why not.
    void tellsEachAddress_data()
    {
        QTest::addColumn<TScanReply>("reply");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("json");

        QTest::newRow("answered")
            << TScanReply::Answered << 93 << "address 2: answered, source 93"
            << "{\"command\":\"scan\",\"projector\":2,\"result\":\"answered\","
               "\"source\":93}";
        QTest::newRow("no answer")
            << TScanReply::NoAnswer << 0 << "address 2: no answer"
            << "{\"command\":\"scan\",\"projector\":2,\"reason\":\"no acknowledgement came\","
               "\"result\":\"no-answer\"}";
        QTest::newRow("noise") << TScanReply::Noise << 0 << "address 2: unclear (noise)"
                               << "{\"command\":\"scan\",\"projector\":2,\"reason\":\"bytes came "
                                  "meanwhile that were no "
                                  "answer\",\"result\":\"noise\"}";
        QTest::newRow("refused")
            << TScanReply::Refused << 0 << "address 2: refused (NAK)"
            << "{\"command\":\"scan\",\"projector\":2,\"reason\":\"the projector answered NAK\","
               "\"result\":\"refused\"}";
        QTest::newRow("no record") << TScanReply::NoRecord << 0 << "address 2: no source record"
                                   << "{\"command\":\"scan\",\"projector\":2,\"reason\":"
                                      "\"acknowledged, but no source record "
                                      "followed\",\"result\":\"no-source-record\"}";
    }

    void tellsEachAddress()
    {
        QFETCH(TScanReply, reply);
        QFETCH(int, source);
        QFETCH(QString, line);
        QFETCH(QString, json);
        const TScanResult result{reply, source};
        QCOMPARE(ScanAddressLine(2, result), line);
        QCOMPARE(QString::fromUtf8(ScanAddressJson(2, result)), json);
    }

    // Where the scan in hand stands, on the command line and in the dialog.
    void tellsWhereItStands_data()
    {
        QTest::addColumn<bool>("cancelling");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("asking") << false << "scan: asking address 3 of 16"
                                << "Asking projector 3 of 16...";
        QTest::newRow("cancelling") << true << "scan: asking address 3 of 16"
                                    << "Cancelling after projector 3...";
    }

    void tellsWhereItStands()
    {
        QFETCH(bool, cancelling);
        QFETCH(QString, line);
        QFETCH(QString, dialog);
        TLineScan state;
        state.phase = TLineScan::Phase::AwaitAck;
        state.address = 3;
        state.cancelling = cancelling;
        QCOMPARE(ScanProgressLine(state), line);
        QCOMPARE(ScanDialogProgress(state), dialog);
    }

    // However the scan ended: the closing line of quorvanectl, the dialog's status, the closing
    // object's result and reason, and the exit status.
    void closesWithItsEnd_data()
    {
        QTest::addColumn<TScanEnd>("end");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("status");

        const SourceMap three{{1, 3}, {2, 93}, {3, 3}};
        QTest::newRow("complete, three answered")
            << TScanEnd{Report(TScanReport::End::Complete, 16, three), {}, {}, true}
            << "scan finished: 3 of 16 addresses answered."
            << "Scan finished: 3 of 16 addresses answered."
            << "complete" << QString() << DeskExit::Done;
        QTest::newRow("complete, nobody there")
            << TScanEnd{Report(TScanReport::End::Complete, 16, {}), {}, {}, true}
            << "scan finished: no projector answered."
            << "Scan finished: no projector answered."
            << "complete" << QString() << DeskExit::Done;
        QTest::newRow("complete on a noisy line")
            << TScanEnd{Report(TScanReport::End::Complete, 16, three, 12), {}, {}, true}
            << "scan finished: 3 of 16 addresses answered. The line is noisy: 12 bytes came "
               "that nobody asked for."
            << "Scan finished: 3 of 16 addresses answered. The line is noisy: 12 bytes came "
               "that nobody asked for."
            << "complete" << QString() << DeskExit::Done;
        QTest::newRow("asked to end")
            << TScanEnd{Report(TScanReport::End::Cancelled, 4, three),
                        {},
                        "asked to end (Ctrl-C)",
                        true}
            << "scan cancelled after 4 of 16 addresses: asked to end (Ctrl-C)."
            << "Scan cancelled: 4 addresses asked, 3 answered."
            << "cancelled"
            << "asked to end (Ctrl-C)" << DeskExit::NotAllDone;
        QTest::newRow("cancelled by the operator, noisy")
            << TScanEnd{Report(TScanReport::End::Cancelled, 2, three, 5), {}, {}, true}
            << "scan cancelled. The line is noisy: 5 bytes came that nobody asked for."
            << "Scan cancelled: 2 addresses asked, 2 answered. The line is noisy: 5 bytes came "
               "that nobody asked for."
            << "cancelled"
            << "cancelled" << DeskExit::NotAllDone;
        const QString dialogPortClosed =
            "Scan stopped: the port is not open. Choose it on the \"Config\" page; the traffic "
            "log there tells what happened.";
        QTest::newRow("no port before any frame")
            << TScanEnd{Report(TScanReport::End::PortClosed, 0, {}),
                        "COM1 does not open",
                        {},
                        false}
            << "scan stopped: the port is not open (COM1 does not open)." << dialogPortClosed
            << "port-closed"
            << "COM1 does not open" << DeskExit::LineUnavailable;
        QTest::newRow("port lost after frames, no trouble told")
            << TScanEnd{Report(TScanReport::End::PortClosed, 5, three, 2), {}, {}, true}
            << "scan stopped: the port is not open. The line is noisy: 2 bytes came that nobody "
               "asked for."
            << dialogPortClosed << "port-closed"
            << "the port is not open" << DeskExit::NotAllDone;
    }

    void closesWithItsEnd()
    {
        QFETCH(TScanEnd, end);
        QFETCH(QString, words);
        QFETCH(QString, dialog);
        QFETCH(QString, result);
        QFETCH(QString, reason);
        QFETCH(int, status);
        QCOMPARE(end.Words(), words);
        QCOMPARE(end.DialogWords(), dialog);
        QCOMPARE(end.ExitStatus(), status);
        const QJsonObject closing = Object(DeskClosingJson(end.Closing()));
        QCOMPARE(closing.value("command").toString(), "scan");
        QCOMPARE(closing.value("result").toString(), result);
        QCOMPARE(closing.value("outcome").toString(), words);
        QCOMPARE(closing.value("succeeded").toBool(), status == DeskExit::Done);
        QCOMPARE(closing.value("reason").toString(), reason);
        QCOMPARE(closing.value("answered").toInt(), end.Report.Present());
        QCOMPARE(closing.value("stray-bytes").toInt(), end.Report.strayBytes);
    }

    // An address the scan did not come to tells a program why.
    void tellsTheAddressesLeftOut_data()
    {
        QTest::addColumn<TScanEnd>("end");
        QTest::addColumn<QString>("json");
        QTest::newRow("asked to end") << TScanEnd{Report(TScanReport::End::Cancelled, 4, {}),
                                                  {},
                                                  "asked to end (SIGINT)",
                                                  true}
                                      << "{\"command\":\"scan\",\"projector\":5,\"reason\":\"not "
                                         "asked: asked to end (SIGINT)\","
                                         "\"result\":\"stopped\"}";
        QTest::newRow("port closed")
            << TScanEnd{Report(TScanReport::End::PortClosed, 0, {}),
                        "COM1 does not open",
                        {},
                        false}
            << "{\"command\":\"scan\",\"projector\":5,\"reason\":\"COM1 does not open\","
               "\"result\":\"not-sent\"}";
    }

    void tellsTheAddressesLeftOut()
    {
        QFETCH(TScanEnd, end);
        QFETCH(QString, json);
        QCOMPARE(QString::fromUtf8(end.LeftOutJson(5)), json);
    }

    // The desk runs the scan on its timer's ticks, tells every address once and in order, where
    // it stands while it runs, and its end once; then it holds no run and shows the last scan.
    void runsTheScanForEveryFace()
    {
        ScanDesk s;
        s.sources = {{1, 3}, {2, 93}, {3, 3}};
        QVERIFY(s.Start());
        QVERIFY(s.desk.ScanTimer()->isActive());
        QCOMPARE(s.desk.ScanTimer()->interval(), 50);
        QVERIFY(!s.desk.StartScan()); // one scan at a time
        s.TickToEnd();

        QList<int> everyAddress;
        for (int addr = 1; addr <= TScanReport::AddressCount; ++addr)
            everyAddress.append(addr);
        QCOMPARE(s.told, everyAddress);
        for (int addr = 1; addr <= TScanReport::AddressCount; ++addr) {
            const TScanResult& result = s.results[addr - 1];
            QCOMPARE(result.reply,
                     s.sources.contains(addr) ? TScanReply::Answered : TScanReply::NoAnswer);
            QCOMPARE(result.source, s.sources.value(addr));
            QVERIFY2(s.progress.contains(QStringLiteral("scan: asking address %1 of 16").arg(addr)),
                     qPrintable(s.progress.join('\n')));
        }
        QCOMPARE(s.ends.size(), 1);
        QCOMPARE(s.ends.front().Words(), "scan finished: 3 of 16 addresses answered.");
        QCOMPARE(s.ends.front().ExitStatus(), DeskExit::Done);
        QVERIFY(!s.desk.ScanRun());
        QVERIFY(!s.desk.ScanTimer()->isActive());
        QCOMPARE(s.desk.LastScan().Report.end, TScanReport::End::Complete);
        QCOMPARE(s.desk.ScanReport().Present(), 3);
    }

    // A cancel ends the scan once the address in hand is done with; the first reason given is
    // the one its closing words tell.
    void cancelsAfterTheAddressInHand_data()
    {
        QTest::addColumn<QStringList>("reasons");
        QTest::addColumn<QString>("words");
        QTest::newRow("asked to end")
            << QStringList{"asked to end (Ctrl-C)", "asked to end (SIGTERM)"}
            << "scan cancelled after 3 of 16 addresses: asked to end (Ctrl-C).";
        QTest::newRow("by the operator") << QStringList{QString()} << "scan cancelled.";
    }

    void cancelsAfterTheAddressInHand()
    {
        QFETCH(QStringList, reasons);
        QFETCH(QString, words);
        ScanDesk s;
        s.sources = {{1, 3}};
        QVERIFY(s.Start());
        s.TickUntilAsking(3);
        for (const QString& why : reasons)
            s.desk.CancelScan(why);
        QVERIFY(s.desk.ScanRun()); // address 3 still has its wait
        s.TickToEnd();
        QCOMPARE(s.told.size(), 3);
        QCOMPARE(s.ends.size(), 1);
        QCOMPARE(s.ends.front().Report.end, TScanReport::End::Cancelled);
        QCOMPARE(s.ends.front().Words(), words);
        QCOMPARE(s.ends.front().ExitStatus(), DeskExit::NotAllDone);

        // The next scan starts without the last one's reason.
        s.sources = {};
        QVERIFY(s.Start());
        s.TickToEnd();
        QCOMPARE(s.ends.size(), 2);
        QCOMPARE(s.ends.back().StopReason, QString());
        QCOMPARE(s.ends.back().Report.end, TScanReport::End::Complete);
    }

    // Without a port the scan ends within its start, and says why; the port unavailable, for no
    // frame went out.
    void endsAtOnceWithoutAPort()
    {
        ScanDesk s;
        s.line.ChoosePort(0);
        QVERIFY(s.Start());
        QCOMPARE(s.ends.size(), 1);
        QVERIFY(!s.desk.ScanRun());
        QVERIFY(!s.desk.ScanTimer()->isActive());
        QVERIFY(s.told.isEmpty());
        const TScanEnd& end = s.ends.front();
        QCOMPARE(end.Report.end, TScanReport::End::PortClosed);
        QVERIFY(end.Words().startsWith("scan stopped: the port is not open"));
        QCOMPARE(end.ExitStatus(), DeskExit::LineUnavailable);
    }

    // A scan and a block program never run together: each is refused, in words for a box, while
    // the other runs.
    void refusesBesideABlockProgram()
    {
        ScanDesk s;
        QTemporaryDir directory;
        QVERIFY(directory.isValid());
        TBlockProgram program;
        program.Directory = directory.path();
        s.desk.SetRange(1, 1);
        QVERIFY(s.desk.BlockPrograms().Start(program));
        QVERIFY(s.desk.BlockPrograms().Running());
        QCOMPARE(s.desk.ScanRefusal(), "The projectors can not be scanned while a block program "
                                       "runs. Scan them when it has ended.");
        QVERIFY(!s.Start());
        QVERIFY(!s.desk.ScanRun());
        QVERIFY(s.port->written.isEmpty());
        QVERIFY(s.ends.isEmpty());

        s.desk.BlockPrograms().Stop();
        QVERIFY(!s.desk.BlockPrograms().Running());
        s.port->written.clear();
        QCOMPARE(s.desk.ScanRefusal(), QString());
        QCOMPARE(s.desk.BlockProgramRefusalWhileScanning(), QString());
        QVERIFY(s.Start());
        QCOMPARE(s.desk.BlockProgramRefusalWhileScanning(),
                 "A block program can not start while the projectors are scanned. Start it when "
                 "the scan has ended.");
        QVERIFY(!s.desk.BlockPrograms().Start(program));
        QVERIFY(!s.desk.BlockPrograms().Running());
        s.TickToEnd();
        QCOMPARE(s.desk.BlockProgramRefusalWhileScanning(), QString());
    }
};

QTEST_GUILESS_MAIN(TestDeskScan)
#include "test_deskscan.moc"
