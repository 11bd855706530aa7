// How the beam was last switched on a line: by the beam frames that the projectors acknowledged,
// whoever queued them; a refused, unanswered or cleared switch changes nothing.

#include "BeamStates.h"
#include "DeskCommandTable.h"
#include "Line.h"
#include "ScriptedLine.h"
#include "SettledLine.h"

#include <QTest>

class TestBeamStates : public QObject
{
    Q_OBJECT

private slots:
    void lastSwitches_data()
    {
        QTest::addColumn<QStringList>("commands"); // "beam off 2" queued in order, then settled
        QTest::addColumn<QSet<int>>("refusing");
        QTest::addColumn<QSet<int>>("silent");
        QTest::addColumn<bool>("cleared"); // the send queue is cleared behind the first frame
        QTest::addColumn<QList<int>>("states"); // projectors 1..3: -1 unknown, 0 off, 1 on

        QTest::newRow("none") << QStringList{"key enter 1"} << QSet<int>{} << QSet<int>{} << false
                              << QList<int>{-1, -1, -1};
        QTest::newRow("the last one counts")
            << QStringList{"beam off 1", "beam on 1", "beam off 1", "beam on 3"} << QSet<int>{}
            << QSet<int>{} << false << QList<int>{0, -1, 1};
        QTest::newRow("a refused switch")
            << QStringList{"beam off 2", "beam on 2"} << QSet<int>{2} << QSet<int>{} << false
            << QList<int>{-1, -1, -1};
        QTest::newRow("an unanswered one") << QStringList{"beam off 3"} << QSet<int>{}
                                           << QSet<int>{3} << false << QList<int>{-1, -1, -1};
        QTest::newRow("one cleared from the queue behind a key")
            << QStringList{"key enter 1", "beam off 1"} << QSet<int>{} << QSet<int>{} << true
            << QList<int>{-1, -1, -1};
    }
    void lastSwitches()
    {
        QFETCH(QStringList, commands);
        QFETCH(QSet<int>, refusing);
        QFETCH(QSet<int>, silent);
        QFETCH(bool, cleared);
        QFETCH(QList<int>, states);
        auto* port = new ScriptedLine;
        port->refusingProjectors = refusing;
        port->silentProjectors = silent;
        TLine line(port, 50);
        TBeamStates beams(line);
        line.StopSendTick();
        line.ChoosePort(1);
        for (const QString& command : commands) {
            const qsizetype space = command.lastIndexOf(' ');
            DeskCommandTable::Queue(line, command.left(space), command.mid(space + 1).toInt());
        }
        if (cleared) {
            QCOMPARE(line.SendQueue().size(), 1);
            line.ClearSendQueue();
        }
        for (int tick = 0; tick < 400 && !line.LinkIdle(); ++tick) {
            QVERIFY(SettleLine(line, *port));
            line.TimerSendTimer();
        }
        for (int projector = 1; projector <= 3; ++projector) {
            const std::optional<bool> on = beams.BeamOn(projector);
            QCOMPARE(on ? int(*on) : -1, states[projector - 1]);
        }
        QCOMPARE(beams.BeamOn(0), std::optional<bool>());
        QCOMPARE(beams.BeamOn(17), std::optional<bool>());
    }
};

QTEST_GUILESS_MAIN(TestBeamStates)
#include "test_beamstates.moc"
