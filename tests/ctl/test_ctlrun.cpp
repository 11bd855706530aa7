// quorvanectl's run of a command on the line: how each projector's frame ended, as the line told
// it, on a port double whose projectors answer with the bytes a test gives them. The line ticks
// every millisecond, so that its time-out takes 100 ms.

#include "CtlRun.h"
#include "FakeCommPortDriver.h"
#include "Line.h"

#include <QMap>
#include <QTest>
#include <QTimer>

Q_DECLARE_METATYPE(TDeskOutcome)

namespace
{

constexpr int SendIntervalMs = 1;
constexpr int AnswerWaitMs = TLine::TimeoutResetTicks * SendIntervalMs;

// Projectors that answer each frame to their address with the bytes given for it, at the next
// turn of the event loop; an address without bytes is silent.
class AnsweringPort : public FakeCommPortDriver
{
public:
    QMap<int, QByteArray> answers; // by address

    void Write(const QByteArray& bytes) override
    {
        FakeCommPortDriver::Write(bytes);
        // A command frame: start byte, offset, then the address plus the offset.
        const QByteArray answer = answers.value(quint8(bytes[2]) - quint8(bytes[1]));
        if (IsOpen() && !answer.isEmpty())
            QTimer::singleShot(0, this, [this, answer] { Receive(answer); });
    }
};

struct Desk {
    AnsweringPort* port = new AnsweringPort; // owned by the line
    TLine line{port, SendIntervalMs};

    Desk() { line.ChoosePort(1); }

    QList<TDeskResult> Key(const QList<int>& projectors)
    {
        TCtlRun run(line, ParseCtlRequest({"key", "all", "enter"}), AnswerWaitMs);
        return run.Run(projectors);
    }
};

} // namespace

class TestCtlRun : public QObject
{
    Q_OBJECT

private slots:
    // One frame to projector 1 and how it ended.
    void aFramesEnd_data()
    {
        QTest::addColumn<QString>("port"); // "open", "none" (no port chosen), "opening"
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<TDeskOutcome>("outcome");
        QTest::addColumn<QString>("reason");
        QTest::newRow("acknowledged")
            << "open" << QByteArray("\x06") << TDeskOutcome::Done << QString();
        QTest::newRow("refused") << "open" << QByteArray("\x15") << TDeskOutcome::Refused
                                 << "the projector answered NAK";
        QTest::newRow("acknowledged after a stray byte")
            << "open" << QByteArray("\x41\x06") << TDeskOutcome::Unclear
            << "the ACK came after 1 stray byte: 41";
        QTest::newRow("no acknowledgement") << "open" << QByteArray() << TDeskOutcome::NoAnswer
                                            << "no acknowledgement came (TIMEOUT)";
        QTest::newRow("no port chosen")
            << "none" << QByteArray("\x06") << TDeskOutcome::NotSent << "no port chosen";
        // The frame waits for the port the whole time: it never went on the line.
        QTest::newRow("the port still opening when the wait ends")
            << "opening" << QByteArray("\x06") << TDeskOutcome::NotSent
            << "still waiting to go out when the wait for it ended";
    }
    void aFramesEnd()
    {
        QFETCH(QString, port);
        QFETCH(QByteArray, answer);
        QFETCH(TDeskOutcome, outcome);
        QFETCH(QString, reason);
        Desk desk;
        desk.port->answers[1] = answer;
        if (port == "none")
            desk.line.ChoosePort(0);
        desk.port->opensLater = port == "opening";

        const QList<TDeskResult> results = desk.Key({1});

        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0].Outcome, outcome);
        QCOMPARE(results[0].Reason, reason);
        // A frame told as not sent never goes out later, once the port has opened.
        QVERIFY(desk.line.SendQueue().isEmpty());
    }

    // Projector 1 acknowledges just after its time-out, projector 2 not at all: the late
    // acknowledgement is dropped, and neither projector is done.
    void aLateAcknowledgementIsNoOnesAnswer()
    {
        Desk desk;
        connect(&desk.line, &TLine::LogLine, desk.port, [&desk](const QString& line) {
            if (line.startsWith(QLatin1String("TIMEOUT")) && desk.line.LastSentFrame() == 1)
                QTimer::singleShot(0, desk.port, [&desk] { desk.port->Receive("\x06"); });
        });

        const QList<TDeskResult> results = desk.Key({1, 2});

        QCOMPARE(results.size(), 2);
        for (const TDeskResult& result : results) {
            QCOMPARE(result.Outcome, TDeskOutcome::NoAnswer);
            QCOMPARE(result.Reason, QStringLiteral("no acknowledgement came (TIMEOUT)"));
        }
        QCOMPARE(desk.port->written.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestCtlRun)
#include "test_ctlrun.moc"
