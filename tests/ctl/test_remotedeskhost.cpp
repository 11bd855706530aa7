// The owner's desk as the network faces ask it: a request runs on the owner's line and tells its
// results, its closing and its end in order, from the next turn of the event loop on; a bad
// request or a busy line is refused before anything is sent; a run whose client has gone goes on
// to its end and tells nobody; the status shows the owner's range and sets; and the beam's last
// switch is known whoever switched it.

#include "DeskCommandTable.h"
#include "Line.h"
#include "LineService.h"
#include "RemoteDeskHost.h"
#include "ScriptedLine.h"
#include "SettledLine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace
{

using TKind = TRemoteRunEvent::Kind;

// The owner's line over scripted projectors 1..2, its ticks driven by the test, with its service
// and the desk of the faces.
struct HostLine {
    ScriptedLine* port = new ScriptedLine; // owned by the line
    TLine line{port, 50};
    QTemporaryDir dir;
    TLineService service{line, 50, dir.filePath("journal.json"),
                         {QStringLiteral("quorvane"), 4321, QDateTime::currentDateTimeUtc(),
                          QStringLiteral("/dev/ttyFAKE0")}};
    TDeskSettingsOf settings{{1, 1, 2, QString(), dir.path()}, dir.filePath("settings.ini")};
    TRemoteDeskHost host{line, [this] { return settings; }};
    QList<TRemoteRunEvent> events;

    HostLine()
    {
        host.SetService(&service);
        line.StopSendTick();
        line.ChoosePort(1);
    }
    bool Settle() { return SettleLine(line, *port); }
    TRemoteDesk::TStart Start(const char* json)
    {
        return host.Start(QJsonDocument::fromJson(json).object(), QStringLiteral("remote 192.0.2.7"),
                          [this](const TRemoteRunEvent& event) { events.append(event); });
    }
    bool Finished() const { return !events.isEmpty() && events.last().kind == TKind::Finished; }
};

} // namespace

class TestRemoteDeskHost : public QObject
{
    Q_OBJECT

private slots:
    void aRunTellsItsResultsInOrder()
    {
        HostLine owner;
        const TRemoteDesk::TStart start = owner.Start(R"({"command":"key","key":"enter"})");
        QVERIFY(start.run > 0);
        QCOMPARE(int(start.refusal), int(TRemoteDesk::TStart::Refusal::None));
        QVERIFY(owner.events.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(owner.Settle() && owner.Finished(), 5000);
        owner.events.removeIf([](const TRemoteRunEvent& e) { return e.kind == TKind::Progress; });
        QCOMPARE(owner.events.size(), 4);
        for (int projector : {1, 2}) {
            const TRemoteRunEvent& result = owner.events[projector - 1];
            QCOMPARE(int(result.kind), int(TKind::Result));
            QCOMPARE(result.object.value("projector").toInt(), projector);
            QCOMPARE(result.object.value("result").toString(), "done");
            QCOMPARE(result.object.value("key").toString(), "enter");
        }
        QCOMPARE(int(owner.events[2].kind), int(TKind::Closing));
        QCOMPARE(owner.events[2].object.value("result").toString(), "finished");
        QCOMPARE(owner.events[3].status, 0);
        QCOMPARE(owner.port->written.size(), 2);
    }

    // A request that ends as it starts (no directory for the set) still tells its end only from
    // the next turn on, when the face has taken its run's number.
    void aRefusalOfTheRunComesLater()
    {
        HostLine owner;
        const TRemoteDesk::TStart start = owner.Start(R"({"command":"fast-setup","set":"2.32"})");
        QVERIFY(start.run > 0);
        QVERIFY(owner.events.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(owner.Finished(), 5000);
        QCOMPARE(int(owner.events.first().kind), int(TKind::Warning));
        QCOMPARE(int(owner.events[owner.events.size() - 2].kind), int(TKind::Closing));
        QCOMPARE(owner.events.last().status, 1);
        QVERIFY(owner.port->written.isEmpty());
    }

    void badRequestsSendNothing_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("unknown") << QByteArray(R"({"command":"format"})");
        QTest::newRow("a file") << QByteArray(R"({"command":"read-block","file":"/etc/passwd"})");
        QTest::newRow("a port") << QByteArray(R"({"command":"key","key":"enter","port":"1"})");
    }
    void badRequestsSendNothing()
    {
        QFETCH(QByteArray, json);
        HostLine owner;
        const TRemoteDesk::TStart start = owner.Start(json.constData());
        QCOMPARE(start.run, 0);
        QCOMPARE(int(start.refusal), int(TRemoteDesk::TStart::Refusal::BadRequest));
        QCOMPARE(start.closing.value("result").toString(), "bad-request");
        QCOMPARE(start.closing.value("succeeded").toBool(true), false);
        QVERIFY(!start.closing.value("reason").toString().isEmpty());
        QVERIFY(owner.Settle());
        QVERIFY(owner.port->written.isEmpty());
        QVERIFY(owner.events.isEmpty());
    }

    // One scan or block program at a time on the line, whichever face asked; a key press goes
    // beside it.
    void aSecondScanIsRefusedWhileOneRuns()
    {
        HostLine owner;
        const TRemoteDesk::TStart scan = owner.Start(R"({"command":"scan"})");
        QVERIFY(scan.run > 0);
        QVERIFY(owner.host.Status().value("running").toString().startsWith("scan"));
        const TRemoteDesk::TStart second = owner.Start(R"({"command":"scan"})");
        QCOMPARE(int(second.refusal), int(TRemoteDesk::TStart::Refusal::Busy));
        QVERIFY2(second.closing.value("reason").toString().contains("for remote 192.0.2.7"),
                 qPrintable(second.closing.value("reason").toString()));
        QVERIFY(owner.Start(R"({"command":"key","projector":1,"key":"up"})").run > 0);
        owner.host.Stop(scan.run, QStringLiteral("stopped by the test"));
        QTRY_VERIFY_WITH_TIMEOUT(owner.Settle() && owner.service.RunsUnderWay() == 0, 10000);
        QCOMPARE(owner.host.Status().value("running").toString(), QString());
        QVERIFY(owner.Start(R"({"command":"scan"})").run > 0);
    }

    // A client that has gone: its run goes on to its end on the line, and tells nobody.
    void aForgottenRunGoesOn()
    {
        HostLine owner;
        const TRemoteDesk::TStart start =
            owner.Start(R"({"command":"beam","projector":2,"state":"off"})");
        owner.host.Forget(start.run);
        QTRY_VERIFY_WITH_TIMEOUT(owner.Settle() && owner.service.RunsUnderWay() == 0, 5000);
        QCoreApplication::processEvents();
        QVERIFY(owner.events.isEmpty());
        QCOMPARE(owner.port->written, QByteArrayList{DeskCommandTable::Frames(u"beam off", 2)});
        QCOMPARE(owner.host.BeamLastSet(2), std::optional<bool>(false));
        QCOMPARE(owner.host.BeamLastSet(1), std::optional<bool>());
    }

    // A window whose line another program holds: its faces are refused until it holds it.
    void noServiceNoRun()
    {
        HostLine owner;
        owner.host.SetService(nullptr);
        const TRemoteDesk::TStart start = owner.Start(R"({"command":"key","key":"enter"})");
        QCOMPARE(int(start.refusal), int(TRemoteDesk::TStart::Refusal::Busy));
        QCOMPARE(start.closing.value("reason").toString(),
                 "the line is not held here: its owner serves it");
        QCOMPARE(owner.host.Status().value("running").toString(), QString());
        owner.host.SetService(&owner.service);
        QVERIFY(owner.Start(R"({"command":"key","key":"enter"})").run > 0);
    }

    void theStatusIsTheOwnersDesk()
    {
        HostLine owner;
        const QJsonObject status = owner.host.Status();
        QCOMPARE(status.value("line").toString(), "/dev/ttyFAKE0");
        QCOMPARE(status.value("owner").toObject().value("program").toString(), "quorvane");
        QCOMPARE(status.value("owner").toObject().value("process").toInteger(), 4321);
        QCOMPARE(status.value("range").toObject().value("first").toInt(), 1);
        QCOMPARE(status.value("range").toObject().value("last").toInt(), 2);
        QCOMPARE(status.value("sets").toArray(), QJsonArray{"3.1"});
        owner.settings.Values.LastProjector = 40;
        QCOMPARE(owner.host.Status().value("range").toObject().value("last").toInt(), 16);
    }
};

QTEST_GUILESS_MAIN(TestRemoteDeskHost)
#include "test_remotedeskhost.moc"
