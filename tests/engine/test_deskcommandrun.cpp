// The desk's run of a command on the line: how each projector's frame ended, as the line told it,
// on a port double whose projectors answer with the bytes a test gives them. The line ticks every
// millisecond, so that its time-out takes 100 ms.

#include "AnswerBytes.h"
#include "BlockFile.h"
#include "Desk.h"
#include "DeskCommandRun.h"
#include "FakeCommPortDriver.h"
#include "Line.h"

#include <array>
#include <functional>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

Q_DECLARE_METATYPE(TDeskOutcome)

namespace
{

constexpr int SendIntervalMs = 1;
constexpr int AnswerWaitMs = TLine::TimeoutResetTicks * SendIntervalMs;

// A command frame's Addr, Cmd and Dat1..Dat4: start byte, offset, then each plus the offset.
using Command = std::array<int, 6>;
Command Plain(const QByteArray& frame)
{
    Command command{};
    for (int i = 0; i < 6; ++i)
        command[i] = quint8(quint8(frame[2 + i]) - quint8(frame[1]));
    return command;
}

// Projectors that answer each frame to their address with the bytes given for it, at the next
// turn of the event loop; an address without bytes is silent.
class AnsweringPort : public FakeCommPortDriver
{
public:
    QMap<int, QByteArray> answers; // by address
    // By address and command code, before the address's answer.
    QMap<QPair<int, int>, QByteArray> answersTo;

    void Write(const QByteArray& bytes) override
    {
        FakeCommPortDriver::Write(bytes);
        const Command command = Plain(bytes);
        const QByteArray answer =
            answersTo.value({command[0], command[1]}, answers.value(command[0]));
        if (IsOpen() && !answer.isEmpty())
            QTimer::singleShot(0, this, [this, answer] { Receive(answer); });
    }
};

// How a run ended: its results, what a stop left out, its closing and exit status.
struct TRunEnd {
    QList<TDeskResult> results;
    QStringList leftOut;
    TDeskClosing closing;
    int status = -1;
};

struct Desk {
    AnsweringPort* port = new AnsweringPort; // owned by the line
    TLine line{port, SendIntervalMs};

    Desk() { line.ChoosePort(1); }

    // The key enter for the projectors, once the run has finished.
    QList<TDeskResult> Key(const QList<int>& projectors)
    {
        return Run(EnterRequest(), projectors).results;
    }

    static TDeskRequest EnterRequest()
    {
        TDeskRequest enter;
        enter.Command = TDeskCommand::Key;
        enter.KeyName = "enter";
        return enter;
    }

    // The request for the projectors, until the run has finished; prepare may connect to the
    // run before it starts.
    TRunEnd Run(const TDeskRequest& request, const QList<int>& projectors,
                const std::function<void(TDeskCommandRun& run)>& prepare = {})
    {
        TDeskCommandRun run(line, request, projectors, AnswerWaitMs);
        TRunEnd end;
        QObject::connect(&run, &TDeskCommandRun::LeftOut, &run,
                         [&end](const QString& words, const QList<TDeskResult>& left) {
                             end.leftOut.append(words);
                             for (const TDeskResult& result : left)
                                 end.leftOut.append(QString::number(result.Projector) + ": " +
                                                    result.Reason);
                         });
        QObject::connect(&run, &TDeskCommandRun::Finished, &run,
                         [&end](const TDeskClosing& closing, int status) {
                             end.closing = closing;
                             end.status = status;
                         });
        if (prepare)
            prepare(run);
        QSignalSpy settled(&run, &TDeskCommandRun::Settled);
        run.Start();
        if (settled.wait(10000))
            end.results = run.Results();
        return end;
    }

    QList<Command> Written() const
    {
        QList<Command> commands;
        for (const QByteArray& frame : port->written)
            commands.append(Plain(frame));
        return commands;
    }
};

const QByteArray Ack("\x06");

TDeskRequest BlockRequest(TDeskCommand command, int source, const QString& file)
{
    TDeskRequest request;
    request.Command = command;
    request.Source = source;
    request.File = file;
    return request;
}

// A source record of projector 1, on the source given.
QByteArray SourceRecord(int source)
{
    return AnswerBytes::Record(1, UBarco::Cmd::ReadSourceRecord, 0x11, 0x22, source, 0x44);
}

} // namespace

class TestDeskCommandRun : public QObject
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

    // The desk's run goes to the projector named, or to the addresses of its range.
    void theRunGoesToTheProjectorOrTheRange_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("projector"); // 0: the range
        QTest::addColumn<QList<int>>("addressed");
        QTest::newRow("the range") << 1 << 3 << 0 << QList<int>{1, 2, 3};
        QTest::newRow("a range beyond the addresses") << 15 << 20 << 0 << QList<int>{15, 16};
        QTest::newRow("a range from 0") << 0 << 2 << 0 << QList<int>{1, 2};
        QTest::newRow("one projector, outside the range") << 1 << 3 << 5 << QList<int>{5};
    }
    void theRunGoesToTheProjectorOrTheRange()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, projector);
        QFETCH(QList<int>, addressed);
        Desk line;
        for (int n = 1; n <= 16; ++n)
            line.port->answers[n] = Ack;
        TDesk desk(line.line, SendIntervalMs);
        desk.SetRange(first, last);
        TDeskRequest request = Desk::EnterRequest();
        if (projector != 0)
            request.Projector = projector;

        const std::unique_ptr<TDeskCommandRun> run = desk.CommandRun(request);
        QSignalSpy settled(run.get(), &TDeskCommandRun::Settled);
        run->Start();
        QVERIFY(settled.wait(10000));

        QList<int> projectors;
        for (const TDeskResult& result : run->Results()) {
            QCOMPARE(result.Outcome, TDeskOutcome::Done);
            projectors.append(result.Projector);
        }
        QCOMPARE(projectors, addressed);
    }

    // The source of projector 1: the record that its acknowledgement is followed by, and only
    // its own.
    void theSourceRecord_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<TDeskOutcome>("outcome");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("reported"); // 0: none
        QTest::newRow("reported") << Ack + SourceRecord(93) << TDeskOutcome::Done << QString()
                                  << 93;
        QTest::newRow("refused") << QByteArray("\x15") << TDeskOutcome::Refused
                                 << "the projector answered NAK" << 0;
        QTest::newRow("no record after the acknowledgement")
            << Ack << TDeskOutcome::NoAnswer << "no source record came" << 0;
        QTest::newRow("the record of another projector")
            << Ack + AnswerBytes::Record(5, UBarco::Cmd::ReadSourceRecord, 0, 0, 3, 0)
            << TDeskOutcome::NoAnswer << "no source record came" << 0;
    }
    void theSourceRecord()
    {
        QFETCH(QByteArray, answer);
        QFETCH(TDeskOutcome, outcome);
        QFETCH(QString, reason);
        QFETCH(int, reported);
        Desk desk;
        desk.port->answers[1] = answer;
        TDeskRequest request;
        request.Command = TDeskCommand::Source;

        const TRunEnd end = desk.Run(request, {1});

        QCOMPARE(end.results.size(), 1);
        QCOMPARE(end.results[0].Outcome, outcome);
        QCOMPARE(end.results[0].Reason, reason);
        QCOMPARE(end.results[0].ReportedSource.value_or(0), reported);
        QCOMPARE(end.status, outcome == TDeskOutcome::Done ? DeskExit::Done : DeskExit::NotAllDone);
    }

    // A port lost after the acknowledgement, while the source record is awaited, ends the wait
    // at once: the record can no longer come, and the loss is the reason.
    void aPortLostWhileTheRecordIsAwaited()
    {
        Desk desk;
        desk.port->answers[1] = Ack;
        QObject::connect(&desk.line, &TLine::FrameAnswered, desk.port, [&desk] {
            QTimer::singleShot(0, desk.port, [&desk] { desk.port->PullOut("cable pulled"); });
        });
        TDeskRequest request;
        request.Command = TDeskCommand::Source;

        const TRunEnd end = desk.Run(request, {1});

        QCOMPARE(end.results.size(), 1);
        QCOMPARE(end.results[0].Outcome, TDeskOutcome::NoAnswer);
        QCOMPARE(end.results[0].Reason, QStringLiteral("PORT LOST: cable pulled"));
    }

    // read-block: the digit keys of the source, the source record, then the block read with the
    // record's parameters; the block lands in the block file.
    void aBlockIsReadIntoItsFile()
    {
        Desk desk;
        const QByteArray block = QByteArray::fromHex(QByteArray(2 * UBarco::BlockSize, 'a'));
        desk.port->answers[1] = Ack;
        desk.port->answersTo[{1, UBarco::Cmd::ReadSourceRecord}] = Ack + SourceRecord(93);
        desk.port->answersTo[{1, UBarco::Cmd::ReadBlock}] =
            Ack + AnswerBytes::BlockAnswer(
                      AnswerBytes::Record(1, UBarco::Cmd::ReadBlock, 0x11, 0x22, 93, 0x44), block);
        const QTemporaryDir dir;
        const QString file = dir.filePath("block.txt");

        const TRunEnd end = desk.Run(BlockRequest(TDeskCommand::ReadBlock, 93, file), {1});

        QCOMPARE(end.results.size(), 1);
        QCOMPARE(end.results[0].Reason, QString());
        QCOMPARE(end.results[0].Outcome, TDeskOutcome::Done);
        QCOMPARE(desk.Written(), (QList<Command>{{1, 0x19, 0, 0, 0, 0},
                                                 {1, 0x13, 0, 0, 0, 0},
                                                 {1, 0x4A, 0, 0, 0, 0},
                                                 {1, 0x72, 0x11, 0x22, 93, 0x44}}));
        QCOMPARE(BlockFile::ReadBlock(file).block, block);
    }

    // write-block: nothing goes on the line for a file that is no block to write.
    void aFileThatIsNoBlockSendsNothing_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<QString>("reasonStart");
        QTest::newRow("no file") << QByteArray() << "cannot read ";
        QTest::newRow("a partial block") << QByteArray("00 11 22\r\n") << "cannot use ";
    }
    void aFileThatIsNoBlockSendsNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reasonStart);
        Desk desk;
        desk.port->answers[1] = Ack;
        const QTemporaryDir dir;
        const QString file = dir.filePath("block.txt");
        if (!content.isEmpty()) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }

        const TRunEnd end = desk.Run(BlockRequest(TDeskCommand::WriteBlock, 3, file), {1, 2});

        QCOMPARE(end.results.size(), 2);
        for (const TDeskResult& result : end.results) {
            QCOMPARE(result.Outcome, TDeskOutcome::FileError);
            QVERIFY2(result.Reason.startsWith(reasonStart + file + ": "),
                     qPrintable(result.Reason));
        }
        QVERIFY(desk.port->written.isEmpty());
        QCOMPARE(end.status, DeskExit::NotAllDone);
    }

    // A stop while a projector's frame is queued: that frame still gets its answer, the
    // projectors after it are left out, and the run closes as stopped.
    void aStopLeavesTheProjectorsAfterItOut()
    {
        Desk desk;
        for (int n = 1; n <= 4; ++n)
            desk.port->answers[n] = Ack;
        const QString why = "asked to end (SIGINT)";

        const TRunEnd end =
            desk.Run(Desk::EnterRequest(), {1, 2, 3, 4}, [&desk, why](TDeskCommandRun& run) {
                QObject::connect(&desk.line, &TLine::FrameQueued, &run, [&desk, &run, why] {
                    if (desk.line.LastQueuedFrame() == 2)
                        run.Stop(why);
                });
            });

        QCOMPARE(end.results.size(), 4);
        QCOMPARE(end.results[0].Outcome, TDeskOutcome::Done);
        QCOMPARE(end.results[1].Outcome, TDeskOutcome::Done);
        QCOMPARE(end.leftOut,
                 (QStringList{"stopped: " + why + "; projectors 3..4 not addressed",
                              "3: not addressed: " + why, "4: not addressed: " + why}));
        QCOMPARE(end.results[3].Outcome, TDeskOutcome::Stopped);
        QCOMPARE(desk.port->written.size(), 2);
        QCOMPARE(end.closing.Result, QStringLiteral("stopped"));
        QCOMPARE(end.closing.Reason, why);
        QCOMPARE(end.status, DeskExit::NotAllDone);
    }

    // A projector that stays on another source is asked again after a pause; a stop cuts the
    // pause short, and no question goes out after it.
    void aStopEndsTheWaitForTheSource()
    {
        Desk desk;
        desk.port->answers[1] = Ack;
        desk.port->answersTo[{1, UBarco::Cmd::ReadSourceRecord}] = Ack + SourceRecord(3);
        const QString why = "asked to end (SIGTERM)";
        const QTemporaryDir dir;

        const TRunEnd end = desk.Run(
            BlockRequest(TDeskCommand::ReadBlock, 93, dir.filePath("block.txt")), {1},
            [&desk, why](TDeskCommandRun& run) {
                connect(&desk.line, &TLine::SourceRecord, &run, [&run, why] { run.Stop(why); });
            });

        QCOMPARE(end.results.size(), 1);
        QCOMPARE(end.results[0].Outcome, TDeskOutcome::Stopped);
        QCOMPARE(end.results[0].Reason, why);
        QCOMPARE(desk.Written().size(), 3); // the keys 9 and 3, one question
        QVERIFY(end.leftOut.isEmpty());
        QCOMPARE(end.status, DeskExit::NotAllDone);
    }
};

QTEST_GUILESS_MAIN(TestDeskCommandRun)
#include "test_deskcommandrun.moc"
