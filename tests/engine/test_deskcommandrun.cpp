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
    // The read-back of a colour value by its id, before the others.
    QMap<int, QByteArray> answersToRead;

    void Write(const QByteArray& bytes) override
    {
        FakeCommPortDriver::Write(bytes);
        const Command command = Plain(bytes);
        QByteArray answer = answersTo.value({command[0], command[1]}, answers.value(command[0]));
        if (command[1] == UBarco::Cmd::ReadValue)
            answer = answersToRead.value(command[2], answer);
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
    // The program that the runs' frames are for; empty: the program's own.
    QString origin;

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
        TDeskCommandRun run(line, request, projectors, AnswerWaitMs, origin);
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

// The acknowledgement and the read-back of a colour value of a projector: the value id in Dat1,
// the value in Dat3.
QByteArray ReadBack(int valueId, int value, int projector = 1)
{
    return Ack + AnswerBytes::Record(projector, UBarco::Cmd::ReadValue, valueId, 0, value, 0);
}

// The colour values as the projectors of the tests hold them, by id: the value, and its
// percentage.
struct TColourValue {
    int id;
    const char* word;
    int value;
    int percent;
};
constexpr TColourValue ColourValues[] = {
    {0x39, "red-gain", 72, 57},        {0x3B, "red-cut-off", 64, 50},
    {0x3D, "green-gain", 127, 100},    {0x3E, "green-cut-off", 0, 0},
    {0x3A, "blue-gain", 0x80 | 10, 8}, {0x3C, "blue-cut-off", 100, 79},
};

// A result's values read back, as "red-gain 57".
QStringList ValuesOf(const TDeskResult& result)
{
    QStringList values;
    for (const auto& [word, percent] : result.Values)
        values.append(word + ' ' + QString::number(percent));
    return values;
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

    // Switching projector 1 to a source: its digit keys, then its source record until it
    // reports that source.
    void aSourceSwitchedTo_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QByteArray>("keys");   // the answer to each digit key
        QTest::addColumn<QByteArray>("record"); // the answer to the source record's question
        QTest::addColumn<TDeskOutcome>("outcome");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QList<Command>>("written");
        const Command nine{1, 0x19, 0, 0, 0, 0};
        const Command three{1, 0x13, 0, 0, 0, 0};
        const Command ask{1, 0x4A, 0, 0, 0, 0};
        QTest::newRow("switched to 93") << 93 << Ack << Ack + SourceRecord(93) << TDeskOutcome::Done
                                        << QString() << QList<Command>{nine, three, ask};
        QTest::newRow("switched to 3") << 3 << Ack << Ack + SourceRecord(3) << TDeskOutcome::Done
                                       << QString() << QList<Command>{three, ask};
        QTest::newRow("a digit key refused: the projector is not asked")
            << 93 << QByteArray("\x15") << Ack + SourceRecord(93) << TDeskOutcome::Refused
            << "the projector answered NAK" << QList<Command>{nine, three};
        QTest::newRow("no record after the acknowledgement")
            << 93 << Ack << Ack << TDeskOutcome::NoAnswer << "no source record came"
            << QList<Command>{nine, three, ask};
    }
    void aSourceSwitchedTo()
    {
        QFETCH(int, source);
        QFETCH(QByteArray, keys);
        QFETCH(QByteArray, record);
        QFETCH(TDeskOutcome, outcome);
        QFETCH(QString, reason);
        QFETCH(QList<Command>, written);
        Desk desk;
        desk.port->answers[1] = keys;
        desk.port->answersTo[{1, UBarco::Cmd::ReadSourceRecord}] = record;
        TDeskRequest request;
        request.Command = TDeskCommand::Source;
        request.Source = source;

        const TRunEnd end = desk.Run(request, {1});

        QCOMPARE(end.results.size(), 1);
        QCOMPARE(end.results[0].Outcome, outcome);
        QCOMPARE(end.results[0].Reason, reason);
        QCOMPARE(desk.Written(), written);
        QCOMPARE(end.status, outcome == TDeskOutcome::Done ? DeskExit::Done : DeskExit::NotAllDone);
    }

    // A step of projector 1: brightness and contrast are done when acknowledged; a colour value
    // when its step and its read-back were acknowledged and the value came, read back as a
    // percentage.
    void aStep_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QByteArray>("step");     // the answer to the step
        QTest::addColumn<QByteArray>("readBack"); // the answer to the read-back
        QTest::addColumn<TDeskOutcome>("outcome");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("percent"); // -1: none
        QTest::addColumn<QList<Command>>("written");
        QTest::newRow("brightness up")
            << "brightness" << true << Ack << QByteArray() << TDeskOutcome::Done << QString() << -1
            << QList<Command>{{1, 0x2A, 0, 0, 0, 0}};
        QTest::newRow("contrast down")
            << "contrast" << false << Ack << QByteArray() << TDeskOutcome::Done << QString() << -1
            << QList<Command>{{1, 0x29, 0, 0, 0, 0}};
        QTest::newRow("brightness refused")
            << "brightness" << false << QByteArray("\x15") << QByteArray() << TDeskOutcome::Refused
            << "the projector answered NAK" << -1 << QList<Command>{{1, 0x2B, 0, 0, 0, 0}};
        QTest::newRow("contrast unanswered")
            << "contrast" << true << QByteArray() << QByteArray() << TDeskOutcome::NoAnswer
            << "no acknowledgement came (TIMEOUT)" << -1 << QList<Command>{{1, 0x28, 0, 0, 0, 0}};
        const QList<Command> redGainUp{{1, 0x79, 0x39, 0, 0x01, 0}, {1, 0x7A, 0x39, 0, 0, 0}};
        QTest::newRow("a gain up, read back") << "red-gain" << true << Ack << ReadBack(0x39, 72)
                                              << TDeskOutcome::Done << QString() << 57 << redGainUp;
        QTest::newRow("a cut-off down, read back")
            << "blue-cut-off" << false << Ack << ReadBack(0x3C, 0x80 | 100) << TDeskOutcome::Done
            << QString() << 79
            << QList<Command>{{1, 0x79, 0x3C, 0, 0xFF, 0}, {1, 0x7A, 0x3C, 0, 0, 0}};
        QTest::newRow("the step refused: the value as it stands")
            << "red-gain" << true << QByteArray("\x15") << ReadBack(0x39, 72)
            << TDeskOutcome::Refused << "the projector answered NAK" << 57 << redGainUp;
        QTest::newRow("the read-back refused")
            << "red-gain" << true << Ack << QByteArray("\x15") << TDeskOutcome::Refused
            << "the projector answered NAK" << -1 << redGainUp;
        QTest::newRow("no value after the read-back's acknowledgement")
            << "red-gain" << true << Ack << Ack << TDeskOutcome::NoAnswer << "no value came" << -1
            << redGainUp;
        QTest::newRow("the read-back of another value")
            << "red-gain" << true << Ack << ReadBack(0x3A, 72) << TDeskOutcome::NoAnswer
            << "no value came" << -1 << redGainUp;
        QTest::newRow("the read-back of another projector")
            << "red-gain" << true << Ack << ReadBack(0x39, 72, 2) << TDeskOutcome::NoAnswer
            << "no value came" << -1 << redGainUp;
        // The read-back goes out after the step's time-out, and tells the value as it stands.
        QTest::newRow("the step unanswered")
            << "green-gain" << true << QByteArray() << ReadBack(0x3D, 127) << TDeskOutcome::NoAnswer
            << "no acknowledgement came (TIMEOUT)" << 100
            << QList<Command>{{1, 0x79, 0x3D, 0, 0x01, 0}, {1, 0x7A, 0x3D, 0, 0, 0}};
    }
    void aStep()
    {
        QFETCH(QString, value);
        QFETCH(bool, up);
        QFETCH(QByteArray, step);
        QFETCH(QByteArray, readBack);
        QFETCH(TDeskOutcome, outcome);
        QFETCH(QString, reason);
        QFETCH(int, percent);
        QFETCH(QList<Command>, written);
        Desk desk;
        desk.port->answers[1] = step;
        desk.port->answersTo[{1, UBarco::Cmd::ReadValue}] = readBack;
        TDeskRequest request;
        request.Command = TDeskCommand::Step;
        request.Value = value;
        request.Up = up;

        const TRunEnd end = desk.Run(request, {1});

        QCOMPARE(end.results.size(), 1);
        QCOMPARE(end.results[0].Outcome, outcome);
        QCOMPARE(end.results[0].Reason, reason);
        QCOMPARE(end.results[0].Percent.value_or(-1), percent);
        QCOMPARE(desk.Written(), written);
        QCOMPARE(end.status, outcome == TDeskOutcome::Done ? DeskExit::Done : DeskExit::NotAllDone);
    }

    // The six colour values of projector 1 read back: done only when every one came; the
    // result holds those that came, in the order they were read.
    void theValues_data()
    {
        QTest::addColumn<int>("missing");       // the value id of a read-back without its value
        QTest::addColumn<QByteArray>("answer"); // the answer to that read-back
        QTest::addColumn<TDeskOutcome>("outcome");
        QTest::addColumn<QString>("reason");
        QTest::newRow("every value came") << 0 << QByteArray() << TDeskOutcome::Done << QString();
        QTest::newRow("the last value did not come")
            << 0x3C << Ack << TDeskOutcome::NoAnswer << "not every value came";
        QTest::newRow("a value of the middle did not come")
            << 0x3D << Ack << TDeskOutcome::NoAnswer << "not every value came";
        QTest::newRow("a read-back refused")
            << 0x3B << QByteArray("\x15") << TDeskOutcome::Refused << "the projector answered NAK";
        // A projector that does not answer is asked nothing more: one time-out, not six.
        QTest::newRow("a read-back unanswered") << 0x3E << QByteArray() << TDeskOutcome::NoAnswer
                                                << "no acknowledgement came (TIMEOUT)";
        QTest::newRow("the first read-back unanswered")
            << 0x39 << QByteArray() << TDeskOutcome::NoAnswer << "no acknowledgement came (TIMEOUT)";
    }
    void theValues()
    {
        QFETCH(int, missing);
        QFETCH(QByteArray, answer);
        QFETCH(TDeskOutcome, outcome);
        QFETCH(QString, reason);
        Desk desk;
        QStringList came;
        QList<Command> written;
        bool silentBefore = false; // a read-back before went unanswered: this one is not sent
        for (const TColourValue& value : ColourValues) {
            desk.port->answersToRead[value.id] =
                value.id == missing ? answer : ReadBack(value.id, value.value);
            if (silentBefore)
                continue;
            if (value.id != missing)
                came.append(QStringLiteral("%1 %2").arg(value.word).arg(value.percent));
            written.append({1, 0x7A, value.id, 0, 0, 0});
            silentBefore = value.id == missing && answer.isEmpty();
        }
        TDeskRequest request;
        request.Command = TDeskCommand::Values;

        const TRunEnd end = desk.Run(request, {1});

        QCOMPARE(end.results.size(), 1);
        QCOMPARE(end.results[0].Outcome, outcome);
        QCOMPARE(end.results[0].Reason, reason);
        QCOMPARE(ValuesOf(end.results[0]), came);
        QCOMPARE(desk.Written(), written);
        QCOMPARE(end.status, outcome == TDeskOutcome::Done ? DeskExit::Done : DeskExit::NotAllDone);
    }

    // On a line shared with another program, a run served for a program takes only the
    // read-back that follows a frame of its own: the window's read of the same value, sent once
    // the run's read-back was acknowledged, answers the window alone.
    void aReadBackOfAnotherProgramIsNotTheRuns()
    {
        Desk desk;
        desk.origin = "remote 192.0.2.7";
        desk.port->answers[1] = Ack;
        desk.port->answersToRead[0x39] = Ack;
        connect(&desk.line, &TLine::FrameAnswered, desk.port, [&desk](int n) {
            if (n != 2)
                return;
            desk.port->answersToRead[0x39] = ReadBack(0x39, 72);
            desk.line.QueueFrame(UBarco::BuildReadValue(1, 0x39));
        });
        QList<int> windowPercents;
        connect(&desk.line, &TLine::ColourValue, desk.port,
                [&windowPercents](int, quint8, int percent) { windowPercents.append(percent); });
        TDeskRequest request;
        request.Command = TDeskCommand::Step;
        request.Value = "red-gain";

        const TRunEnd end = desk.Run(request, {1});

        QCOMPARE(end.results.size(), 1);
        QCOMPARE(end.results[0].Outcome, TDeskOutcome::NoAnswer);
        QCOMPARE(end.results[0].Reason, QStringLiteral("no value came"));
        QVERIFY(!end.results[0].Percent);
        QTRY_COMPARE_WITH_TIMEOUT(windowPercents, QList<int>{57}, 5000);
        QCOMPARE(desk.port->written.size(), 3);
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
