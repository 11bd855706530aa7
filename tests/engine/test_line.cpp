// The line on its own over a fake port: one frame on the line at a time, the time-out and the wait
// for a late answer, the error flag's causes, the port closing under a wait, the send queue and its
// numbering, the receive filter and the send tick. The ticks come from the test.

#include "AnswerBytes.h"
#include "FakeCommPortDriver.h"
#include "KeyFrames.h"
#include "Line.h"
#include "TickGrid.h"
#include "UBarco.h"
#include "UTools.h"

#include <algorithm>
#include <functional>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QTimer>

namespace
{

using namespace KeyFrames;

// A line on a fake port with port 1 chosen and its send tick stopped, so that ticks come only from
// the test; its traffic log newest first, as the window shows it.
struct FakePortLine {
    FakeCommPortDriver* port = new FakeCommPortDriver; // owned by the line
    TLine line{port, 50};
    QStringList log;

    FakePortLine()
    {
        line.StopSendTick();
        line.ChoosePort(1);
        QObject::connect(&line, &TLine::LogLine,
                         [this](const QString& text) { log.prepend(text); });
    }

    QStringList LogLines() const { return log; }
    // The send queue as hex lines, the oldest first.
    QStringList QueueLines() const
    {
        QStringList lines;
        for (const TLine::TQueuedFrame& frame : line.SendQueue())
            lines.append(UTools::BytesToHexLine(frame.bytes));
        return lines;
    }
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            line.TimerSendTimer();
    }
};

} // namespace

class TestLine : public QObject
{
    Q_OBJECT

private slots:
    // One frame is on the line at a time: the next goes out at the first tick after the first
    // frame's wait has ended, which an ACK or a NAK ends at once, stray bytes not, and a time-out
    // only with the wait for a late answer after it.
    void nextFrameWaitsForTheFirstOnesEnd_data()
    {
        QTest::addColumn<QByteArray>("answer"); // to the first frame
        QTest::addColumn<int>("ticks");         // until the second frame goes out
        const int timedOut = TLine::TimeoutResetTicks - 1 + TLine::LateAnswerTicks;
        QTest::newRow("ACK") << AckByte << 1;
        QTest::newRow("NAK") << QByteArray("\x15") << 1;
        QTest::newRow("an ACK after a stray byte") << QByteArray("\x41\x06") << 1;
        QTest::newRow("a stray byte only") << QByteArray("\x41") << timedOut;
        QTest::newRow("nothing") << QByteArray() << timedOut;
    }
    void nextFrameWaitsForTheFirstOnesEnd()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, ticks);
        FakePortLine l;
        l.line.QueueFrame(Adjust);
        l.line.QueueFrame(Enter); // takes one tick off the count
        if (!answer.isEmpty())
            l.port->Receive(answer);
        int taken = 0;
        while (l.port->written.size() < 2 && taken < 1000) {
            QCOMPARE(l.port->written, QByteArrayList{Adjust});
            l.Ticks(1);
            ++taken;
        }
        QCOMPARE(taken, ticks);
        QCOMPARE(l.port->written, QByteArrayList({Adjust, Enter}));
        QCOMPARE(l.line.LastSentFrame(), 2);
        QCOMPARE(l.line.AwaitedAnswers(), 1);
    }

    // The send queue holds the frames as they were queued, with their numbers from 1 on; each is
    // told as the same hex line as in the traffic log's "ADD: " line, and goes out byte for byte.
    void sendQueueHoldsTheFramesWithTheirNumbers_data()
    {
        QTest::addColumn<QByteArrayList>("frames");
        QTest::addColumn<QList<int>>("numbers"); // in the queue, the first frame on the line
        QTest::newRow("one frame: on the line at once") << QByteArrayList{Adjust} << QList<int>{};
        QTest::newRow("three: two wait") << QByteArrayList{Adjust, Enter, Exit} << QList<int>{2, 3};
        const QByteArray block(UBarco::BlockSize / 2, '\xA5');
        QTest::newRow("a long frame waits behind a key")
            << QByteArrayList{Adjust, block} << QList<int>{2};
    }
    void sendQueueHoldsTheFramesWithTheirNumbers()
    {
        QFETCH(QByteArrayList, frames);
        QFETCH(QList<int>, numbers);
        FakePortLine l;
        QSignalSpy queued(&l.line, &TLine::FrameQueued);
        for (const QByteArray& frame : frames)
            l.line.QueueFrame(frame);

        QCOMPARE(l.line.LastQueuedFrame(), frames.size());
        QCOMPARE(l.line.LastSentFrame(), 1);
        QCOMPARE(l.line.SendQueue().size(), numbers.size());
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            QCOMPARE(l.line.SendQueue()[i].number, numbers[i]);
            QCOMPARE(l.line.SendQueue()[i].bytes, frames[numbers[i] - 1]);
        }
        QCOMPARE(queued.size(), frames.size());
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const QString hex = UTools::BytesToHexLine(frames[i]);
            QCOMPARE(queued[i][0].toString(), hex);
            QVERIFY(l.LogLines().contains("ADD: " + hex));
        }
        for (qsizetype n = 1; n < frames.size(); ++n) {
            l.port->Receive(AckByte);
            l.Ticks(1);
        }
        QCOMPARE(l.port->written, frames);
    }

    // A frame of another program keeps its origin in the queue, and its lines in the traffic log
    // name it; the program's own frames beside it are logged as ever.
    void framesLinesNameTheirOrigin_data()
    {
        QTest::addColumn<int>("portIndex");
        QTest::addColumn<QStringList>("lines"); // the oldest first
        const QString enter = UTools::BytesToHexLine(Enter);
        QTest::newRow("sent") << 1
                              << QStringList{"ADD: " + AdjustLine, "> " + AdjustLine,
                                             "ADD: " + enter + " (quorvanectl 77)",
                                             "> " + enter + " (quorvanectl 77)"};
        QTest::newRow("not sent, no port chosen")
            << 0
            << QStringList{"ADD: " + AdjustLine, ">* " + AdjustLine,
                           "ADD: " + enter + " (quorvanectl 77)",
                           ">* " + enter + " (quorvanectl 77)"};
    }
    void framesLinesNameTheirOrigin()
    {
        QFETCH(int, portIndex);
        QFETCH(QStringList, lines);
        FakePortLine l;
        l.line.ChoosePort(portIndex);
        QSignalSpy queued(&l.line, &TLine::FrameQueued);
        l.line.QueueFrame(Adjust);
        l.line.QueueFrame(Enter, QStringLiteral("quorvanectl 77"));
        if (portIndex != 0) {
            QCOMPARE(l.line.SendQueue().size(), 1);
            QCOMPARE(l.line.SendQueue().front().origin, QStringLiteral("quorvanectl 77"));
            l.port->Receive(AckByte);
            l.Ticks(1);
        }
        QStringList oldestFirst = l.LogLines();
        std::reverse(oldestFirst.begin(), oldestFirst.end());
        oldestFirst.removeIf([](const QString& line) { return line.startsWith("< "); });
        QCOMPARE(oldestFirst, lines);
        // The send queue's lines are the frames' own.
        QCOMPARE(queued[1][0].toString(), UTools::BytesToHexLine(Enter));
    }

    // The line tells each frame that it writes to the port, and each chunk the port delivers
    // before reading it, whatever it then does with the chunk.
    void framesSentAndChunksReceived_data()
    {
        QTest::addColumn<QString>("state"); // "awaiting" an acknowledgement, "filtered" or "late"
        QTest::addColumn<QString>("logged"); // the chunk's line
        QTest::newRow("an acknowledgement") << "awaiting"
                                            << "< ACK";
        QTest::newRow("taken by the receive filter") << "filtered"
                                                     << "< 06";
        QTest::newRow("a late answer dropped") << "late"
                                               << "< late answer dropped: 06";
    }
    void framesSentAndChunksReceived()
    {
        QFETCH(QString, state);
        QFETCH(QString, logged);
        FakePortLine l;
        QSignalSpy sent(&l.line, &TLine::FrameSent);
        l.line.QueueFrame(Adjust);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0], QVariantList({1}));
        QCOMPARE(l.port->written.size(), 1);
        l.line.QueueFrame(Enter); // waits in the queue
        QCOMPARE(sent.size(), 1);
        if (state == "late")
            l.Ticks(TLine::TimeoutResetTicks);
        if (state == "filtered")
            l.line.SetReceiveFilter([](const QByteArray&) { return true; });
        QByteArrayList chunks;
        QList<int> awaitedThen;
        connect(&l.line, &TLine::ChunkReceived, this, [&](const QByteArray& chunk) {
            chunks.append(chunk);
            awaitedThen.append(l.line.AwaitedAnswers());
        });

        l.port->Receive(AckByte);

        QCOMPARE(chunks, QByteArrayList{AckByte});
        QCOMPARE(awaitedThen, QList<int>{state == "late" ? 0 : 1});
        QCOMPARE(l.LogLines().first(), logged);
        if (state != "awaiting")
            return;
        l.Ticks(1);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[1], QVariantList({2}));
    }

    // A frame dropped unsent is not told as sent.
    void frameNotSentIsNotToldAsSent()
    {
        FakePortLine l;
        l.line.ChoosePort(0);
        QSignalSpy sent(&l.line, &TLine::FrameSent);
        QSignalSpy notSent(&l.line, &TLine::FrameNotSent);
        l.line.QueueFrame(Adjust);
        QCOMPARE(notSent.size(), 1);
        QCOMPARE(sent.size(), 0);
    }

    // The port opened without a frame, for a program that serves the line before it sends:
    // nothing is written; an opening that fails fails no frame, and the next frame opens again; a
    // frame queued while the opening takes its time goes out once it has opened, or is not sent
    // when it failed.
    void openingWithoutAFrame_data()
    {
        QTest::addColumn<bool>("later");    // the opening takes time
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<bool>("queuedMeanwhile"); // a frame queued before the opening ends
        QTest::addColumn<int>("attempts");  // openings once the frame (or another) came
        QTest::addColumn<int>("written");
        QTest::newRow("opens") << false << true << false << 1 << 1;
        QTest::newRow("fails, the next frame opens again") << false << false << false << 2 << 0;
        QTest::newRow("opens later, a frame waits for it") << true << true << true << 1 << 1;
        QTest::newRow("fails later, the frame waiting for it is not sent")
            << true << false << true << 1 << 0;
    }
    void openingWithoutAFrame()
    {
        QFETCH(bool, later);
        QFETCH(bool, succeeds);
        QFETCH(bool, queuedMeanwhile);
        QFETCH(int, attempts);
        QFETCH(int, written);
        FakePortLine l;
        l.port->opensLater = later;
        l.port->openSucceeds = succeeds;
        QSignalSpy notSent(&l.line, &TLine::FrameNotSent);
        l.line.OpenPort();
        if (later || succeeds)
            l.line.OpenPort(); // once under way or done, a second asks nothing
        QCOMPARE(l.port->openAttempts, 1);
        QVERIFY(l.port->written.isEmpty());
        if (queuedMeanwhile) {
            l.line.QueueFrame(Adjust);
            l.port->EndOpening(succeeds);
        } else {
            QCOMPARE(l.line.PortOpen(), succeeds);
            l.line.QueueFrame(Adjust);
        }
        l.Ticks(2);
        QCOMPARE(l.port->openAttempts, attempts);
        QCOMPARE(l.port->written.size(), written);
        QCOMPARE(notSent.size(), written == 1 ? 0 : 1);
    }

    // Frames cleared from the queue keep their numbers: the next frame queued does not take one of
    // them, so that a run that waits for a cleared frame is never told of another's fate.
    void numbersGoOnAfterTheQueueIsCleared()
    {
        FakePortLine l;
        QSignalSpy cleared(&l.line, &TLine::SendQueueCleared);
        l.line.QueueFrame(Adjust); // 1, on the line
        l.line.QueueFrame(Enter);  // 2
        l.line.QueueFrame(Exit);   // 3
        l.line.ClearSendQueue();
        QCOMPARE(cleared.size(), 1);
        QVERIFY(l.line.SendQueue().isEmpty());
        QVERIFY(l.line.FrameOutstanding(1)); // still awaits its acknowledgement

        l.line.QueueFrame(Enter);
        QCOMPARE(l.line.LastQueuedFrame(), 4);
        QCOMPARE(l.line.SendQueue().size(), 1);
        QCOMPARE(l.line.SendQueue().front().number, 4);
        QVERIFY(!l.line.FrameOutstanding(2));
        QVERIFY(!l.line.FrameOutstanding(3));
        QSignalSpy answered(&l.line, &TLine::FrameAnswered);
        l.port->Receive(AckByte);
        l.Ticks(1);
        QCOMPARE(l.line.LastSentFrame(), 4);
        l.port->Receive(AckByte);
        QCOMPARE(answered.size(), 2);
        QCOMPARE(answered[1], QVariantList({4, true}));
    }

    // Two programs on one line never cut into each other's answers: after the acknowledgement of
    // a frame that a record answers, a frame of another origin waits for that record (at most
    // AnswerToComeWaitTicks), and a frame of the same origin goes as ever. The line tells whose
    // frame the record answers.
    void anAnswerToComeKeepsOtherOriginsWaiting_data()
    {
        QTest::addColumn<QString>("nextOrigin");
        QTest::addColumn<bool>("recordComes");
        QTest::addColumn<int>("ticksBeforeNextGoes");
        QTest::newRow("same origin") << "a" << false << 1;
        QTest::newRow("another origin, the record comes") << "b" << true << 1;
        QTest::newRow("another origin, no record") << "b" << false
                                                   << TLine::AnswerToComeWaitTicks;
    }
    void anAnswerToComeKeepsOtherOriginsWaiting()
    {
        QFETCH(QString, nextOrigin);
        QFETCH(bool, recordComes);
        QFETCH(int, ticksBeforeNextGoes);
        FakePortLine l;
        l.line.QueueFrame(UBarco::BuildCommand(1, UBarco::Cmd::ReadSourceRecord, 0, 0, 0, 0), "a");
        QCOMPARE(l.line.LastSentOrigin(), QString("a"));
        l.line.QueueFrame(Enter, nextOrigin);
        l.port->Receive(AckByte);
        if (recordComes)
            l.port->Receive(AnswerBytes::Record(1, UBarco::Cmd::ReadSourceRecord, 0x11, 0x51, 3, 0xA1));
        int ticks = 0;
        while (l.line.LastSentFrame() == 1 && ticks < 2 * TLine::AnswerToComeWaitTicks) {
            l.Ticks(1);
            ++ticks;
        }
        QCOMPARE(ticks, ticksBeforeNextGoes);
        QCOMPARE(l.line.LastSentOrigin(), nextOrigin);
    }

    // A run that gives up on its frames on a line that others share takes out its own, and the
    // frames queued before and after them still go out.
    void droppedFramesLeaveTheOthersQueued()
    {
        FakePortLine l;
        QSignalSpy dropped(&l.line, &TLine::QueuedFramesDropped);
        QSignalSpy cleared(&l.line, &TLine::SendQueueCleared);
        l.line.QueueFrame(Adjust); // 1, on the line
        l.line.QueueFrame(Enter);  // 2, another party's
        l.line.QueueFrame(Exit);   // 3, the run's
        l.line.QueueFrame(Exit);   // 4, the run's
        l.line.QueueFrame(Adjust); // 5, another party's
        l.line.DropQueuedFrames(3, 4);
        QList<int> left;
        for (const TLine::TQueuedFrame& frame : l.line.SendQueue())
            left.append(frame.number);
        QCOMPARE(left, QList<int>({2, 5}));
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(dropped[0], QVariantList({3, 4}));
        QCOMPARE(cleared.size(), 0);
        // Frames no longer queued are dropped once only, and the frame on the line stays awaited.
        l.line.DropQueuedFrames(3, 4);
        l.line.DropQueuedFrames(1, 1);
        QCOMPARE(dropped.size(), 1);
        QVERIFY(l.line.FrameOutstanding(1));
    }

    // What raises the error flag, and what the line then tells as its trouble; a run that begins
    // lowers the flag and forgets the trouble, whatever raised them.
    void errorFlagCauses_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("trouble");
        QTest::newRow("no acknowledgement in time")
            << "time-out" << true << "no acknowledgement came (TIMEOUT)";
        QTest::newRow("an answer begun that does not end")
            << "answer begun" << true << "an answer from the line stayed incomplete (TIMEOUT)";
        QTest::newRow("a stray byte where an acknowledgement is awaited")
            << "stray" << true << "the byte 41 came where an acknowledgement was awaited";
        QTest::newRow("the port closed by another choice")
            << "COM2" << true << "port closed while an answer was awaited: COM2 chosen";
        QTest::newRow("the adapter pulled out") << "pulled" << true << "PORT LOST: gone";
        QTest::newRow("the operator") << "operator" << true << "";
        QTest::newRow("a run that cannot go on") << "run" << true << "";
        QTest::newRow("an acknowledgement: none") << "ACK" << false << "";
        QTest::newRow("a refusal: none") << "NAK" << false << "";
    }
    void errorFlagCauses()
    {
        QFETCH(QString, cause);
        QFETCH(bool, flag);
        QFETCH(QString, trouble);
        FakePortLine l;
        l.line.QueueFrame(Adjust);
        l.Ticks(10);
        QSignalSpy told(&l.line, &TLine::ErrorFlagSet);

        if (cause == "time-out")
            l.Ticks(TLine::TimeoutResetTicks);
        else if (cause == "answer begun") {
            l.port->Receive(QByteArray::fromHex("06 01 4A"));
            l.Ticks(TLine::TimeoutResetTicks);
        } else if (cause == "stray")
            l.port->Receive("\x41");
        else if (cause == "COM2")
            l.line.ChoosePort(2);
        else if (cause == "pulled")
            l.port->PullOut(QStringLiteral("gone"));
        else if (cause == "operator")
            l.line.SetErrorFlag(true);
        else if (cause == "run")
            l.line.FlagRunFailure();
        else
            l.port->Receive(cause == "ACK" ? AckByte : QByteArray("\x15"));

        QCOMPARE(l.line.ErrorFlag(), flag);
        QCOMPARE(l.line.LinkTrouble(), trouble);
        QCOMPARE(told.isEmpty(), !flag);
        if (flag)
            QCOMPARE(told.last(), QVariantList{true});

        l.line.BeginRun();
        QCOMPARE(l.line.ErrorFlag(), false);
        QCOMPARE(l.line.LinkTrouble(), QString());
        QCOMPARE(told.last(), QVariantList{false});
    }

    // A run that gives up the wait for an acknowledgement, or drops the bytes held, ends them
    // without a time-out: no error flag, no trouble, no wait for a late answer, and the next frame
    // goes out at the next tick.
    void givingUpEndsTheWaitWithoutATimeOut_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QByteArray>("arrived"); // after the frame was sent
        QTest::addColumn<int>("awaited");        // after giving up
        QTest::newRow("the acknowledgement given up") << "give up" << QByteArray() << 0;
        QTest::newRow("an answer begun dropped") << "drop" << QByteArray::fromHex("06 01 4A") << 0;
        QTest::newRow("held bytes dropped, the acknowledgement still awaited")
            << "drop" << QByteArray::fromHex("41") << 1;
    }
    void givingUpEndsTheWaitWithoutATimeOut()
    {
        QFETCH(QString, how);
        QFETCH(QByteArray, arrived);
        QFETCH(int, awaited);
        FakePortLine l;
        l.line.QueueFrame(Adjust);
        l.port->Receive(arrived);
        l.Ticks(20);
        l.line.BeginRun(); // forgets a stray byte's trouble
        QSignalSpy counter(&l.line, &TLine::TimeoutCounterChanged);

        if (how == "give up")
            l.line.GiveUpAnswer();
        else
            l.line.DropHeldBytes();

        QVERIFY(l.line.HeldBytes().isEmpty());
        QCOMPARE(l.line.AwaitedAnswers(), awaited);
        QCOMPARE(l.line.TimeoutCounter(), TLine::TimeoutResetTicks);
        QCOMPARE(counter.last(), QVariantList{TLine::TimeoutResetTicks});
        QCOMPARE(l.line.LateAnswerTicksLeft(), 0);
        QCOMPARE(l.line.ErrorFlag(), false);
        QCOMPARE(l.line.LinkTrouble(), QString());
        QCOMPARE(l.line.FrameOutstanding(1), awaited == 1);
        l.line.QueueFrame(Enter);
        if (awaited == 1)
            l.port->Receive(AckByte);
        l.Ticks(1);
        QCOMPARE(l.port->written, QByteArrayList({Adjust, Enter}));
        QCOMPARE(l.LogLines().filter("TIMEOUT"), QStringList());
    }

    // The line is idle only while nothing is queued, awaited, held or counting down, and no late
    // answer is waited for.
    void linkIdle_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("idle");
        QTest::addColumn<int>("lateTicksLeft");
        QTest::newRow("nothing happened yet") << "" << true << 0;
        QTest::newRow("a frame waits for the port's opening") << "opening" << false << 0;
        QTest::newRow("a frame awaits its acknowledgement") << "sent" << false << 0;
        QTest::newRow("acknowledged") << "ACK" << true << 0;
        QTest::newRow("an answer begun") << "answer begun" << false << 0;
        QTest::newRow("timed out, a late answer waited for")
            << "time-out" << false << TLine::LateAnswerTicks;
        QTest::newRow("the wait for a late answer half over")
            << "late wait" << false << TLine::LateAnswerTicks / 2;
        QTest::newRow("the wait for a late answer over") << "late wait over" << true << 0;
    }
    void linkIdle()
    {
        QFETCH(QString, state);
        QFETCH(bool, idle);
        QFETCH(int, lateTicksLeft);
        FakePortLine l;
        l.port->opensLater = state == "opening";
        if (!state.isEmpty())
            l.line.QueueFrame(Adjust);
        if (state == "ACK")
            l.port->Receive(AckByte);
        if (state == "answer begun")
            l.port->Receive(QByteArray::fromHex("06 01 4A"));
        if (state.startsWith("time-out") || state.startsWith("late wait"))
            l.Ticks(TLine::TimeoutResetTicks);
        if (state == "late wait")
            l.Ticks(TLine::LateAnswerTicks / 2);
        if (state == "late wait over")
            l.Ticks(TLine::LateAnswerTicks);

        QCOMPARE(l.line.LinkIdle(), idle);
        QCOMPARE(l.line.LateAnswerTicksLeft(), lateTicksLeft);
    }

    // A run's receive filter sees each chunk before the line reads it; a chunk it drops is logged
    // as received and read no further. During the wait for a late answer the line drops the chunk
    // before any filter sees it.
    void receiveFilter_data()
    {
        QTest::addColumn<QString>("filter"); // "drops", "passes" or "" for none
        QTest::addColumn<QString>("state");  // "awaiting" an acknowledgement, "idle" or "late"
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<int>("seen");    // chunks the filter saw
        QTest::addColumn<int>("awaited"); // after the chunk
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<QString>("logged"); // the chunk's line
        const QByteArray begun = QByteArray::fromHex("01 4A");
        QTest::newRow("an acknowledgement dropped: still awaited")
            << "drops"
            << "awaiting" << AckByte << 1 << 1 << QByteArray() << "< 06";
        QTest::newRow("an acknowledgement passed: taken")
            << "passes"
            << "awaiting" << AckByte << 1 << 0 << QByteArray() << "< ACK";
        QTest::newRow("an answer begun dropped: not held")
            << "drops"
            << "idle" << begun << 1 << 0 << QByteArray() << "< 01 4A";
        QTest::newRow("no filter: the answer begun is held")
            << ""
            << "idle" << begun << 0 << 0 << begun << "< 01 4A";
        QTest::newRow("a late answer: dropped before the filter")
            << "passes"
            << "late" << AckByte << 0 << 0 << QByteArray() << "< late answer dropped: 06";
    }
    void receiveFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QString, state);
        QFETCH(QByteArray, chunk);
        QFETCH(int, seen);
        QFETCH(int, awaited);
        QFETCH(QByteArray, held);
        QFETCH(QString, logged);
        FakePortLine l;
        if (state != "idle")
            l.line.QueueFrame(Adjust);
        if (state == "late")
            l.Ticks(TLine::TimeoutResetTicks);
        QByteArrayList chunks;
        if (!filter.isEmpty())
            l.line.SetReceiveFilter([&chunks, filter](const QByteArray& c) {
                chunks.append(c);
                return filter == "drops";
            });

        l.port->Receive(chunk);

        QCOMPARE(chunks.size(), seen);
        if (seen > 0)
            QCOMPARE(chunks.first(), chunk);
        QCOMPARE(l.line.AwaitedAnswers(), awaited);
        QCOMPARE(l.line.HeldBytes(), held);
        QCOMPARE(l.LogLines().first(), logged);
        l.line.SetReceiveFilter({}); // an empty filter takes none
        l.port->Receive(AckByte);
        QCOMPARE(chunks.size(), seen);
    }

    // A send tick stopped while it rests on an idle line stays stopped when the line has work
    // again: whoever stopped it ticks by hand.
    void sendTickStoppedWhileRestingStaysStopped()
    {
        FakePortLine l;
        l.line.StartSendTick();
        l.Ticks(1); // idle: the tick rests
        QVERIFY(!l.line.SendTick().isActive());
        l.line.StopSendTick();
        l.line.QueueFrame(Adjust);
        QVERIFY(!l.line.SendTick().isActive());
        l.line.StartSendTick();
        QVERIFY(l.line.SendTick().isActive());
    }

    // A line that trickles a stray byte every 0.9 s (18 ticks) while an acknowledgement is
    // awaited: the frame times out 100 ticks after it was sent all the same.
    void strayBytesDoNotHoldTheTimeOutOpen()
    {
        FakePortLine l;
        l.line.QueueFrame(Adjust);
        for (int tick = 1; tick < TLine::TimeoutResetTicks; ++tick) {
            l.Ticks(1);
            if (tick % 18 == 0)
                l.port->Receive(QByteArray("\x41"));
        }
        QCOMPARE(l.LogLines().filter("TIMEOUT").size(), 0);
        l.Ticks(1);
        QCOMPARE(l.LogLines().first(), QStringLiteral("TIMEOUT (answers):1"));
        QCOMPARE(l.line.AwaitedAnswers(), 0);
        QCOMPARE(l.line.LinkTrouble(), QStringLiteral("no acknowledgement came (TIMEOUT)"));
    }

    // After a time-out the line waits LateAnswerTicks for a late answer before the next frame
    // goes out: what comes meanwhile is dropped, and an acknowledgement counts only for the
    // frame that it answers.
    void lateAnswerIsNotTakenForTheNextFrames_data()
    {
        QTest::addColumn<int>("lateTicks"); // after the time-out
        QTest::addColumn<QByteArray>("late");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("an ACK at once") << 1 << AckByte << true;
        // 6 s after the frame was sent.
        QTest::newRow("an ACK 1 s late") << 20 << AckByte << true;
        QTest::newRow("an ACK and a record, on the last tick")
            << TLine::LateAnswerTicks - 1 << QByteArray::fromHex("06 01 4A 11 51 03 A1 51") << true;
        QTest::newRow("an ACK after the wait: the next frame's")
            << TLine::LateAnswerTicks << AckByte << false;
    }
    void lateAnswerIsNotTakenForTheNextFrames()
    {
        QFETCH(int, lateTicks);
        QFETCH(QByteArray, late);
        QFETCH(bool, dropped);
        FakePortLine l;
        QSignalSpy answers(&l.line, &TLine::FrameAnswered);
        l.line.QueueFrame(Adjust);
        l.line.QueueFrame(Enter);
        l.Ticks(TLine::TimeoutResetTicks - 1);
        QCOMPARE(l.LogLines().first(), QStringLiteral("TIMEOUT (answers):1"));

        l.Ticks(lateTicks - 1);
        QCOMPARE(l.port->written, QByteArrayList{Adjust});
        l.Ticks(1);
        QCOMPARE(l.port->written.size(), dropped ? 1 : 2);
        l.port->Receive(late);

        if (dropped) {
            QCOMPARE(l.LogLines().first(),
                     "< late answer dropped: " + UTools::BytesToHexLine(late));
            QVERIFY(l.line.HeldBytes().isEmpty());
            QCOMPARE(l.line.AwaitedAnswers(), 0);
            QVERIFY(answers.isEmpty());
            l.Ticks(TLine::LateAnswerTicks - lateTicks);
            QCOMPARE(l.port->written, QByteArrayList({Adjust, Enter}));
            QCOMPARE(l.LogLines().first(), "> " + UTools::BytesToHexLine(Enter));
            l.port->Receive(AckByte);
        }
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers[0], QVariantList({2, true}));
        QCOMPARE(l.LogLines().first(), QStringLiteral("< ACK"));
    }

    // Frames queued during the wait for a late answer (the operator's "Action to all", the next
    // projector of a run) leave the wait as long as it is: only the send tick's own ticks count it
    // down, so that a late acknowledgement is never taken for theirs.
    void framesQueuedDuringTheLateWaitDoNotShortenIt()
    {
        FakePortLine l;
        l.line.QueueFrame(Adjust);
        l.Ticks(TLine::TimeoutResetTicks);
        QCOMPARE(l.line.LateAnswerTicksLeft(), TLine::LateAnswerTicks);
        for (int n = 0; n < TLine::LateAnswerTicks; ++n)
            l.line.QueueFrame(Enter);
        QCOMPARE(l.line.LateAnswerTicksLeft(), TLine::LateAnswerTicks);
        l.Ticks(TLine::LateAnswerTicks - 1);
        QCOMPARE(l.port->written, QByteArrayList{Adjust});
        l.Ticks(1);
        QCOMPARE(l.port->written, QByteArrayList({Adjust, Enter}));
    }

    // A port closed by a new choice or lost while an answer is awaited through it ends the wait at
    // once, with the error flag and the cause, instead of running into a time-out; the next frame
    // goes out at once.
    void closedPortEndsTheWait_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("pending"); // a started answer is held instead of an acknowledgement
        QTest::addColumn<QString>("trouble");
        QTest::newRow("NONE chosen")
            << "none" << false << "port closed while an answer was awaited: no port chosen";
        QTest::newRow("another port chosen")
            << "COM2" << false << "port closed while an answer was awaited: COM2 chosen";
        QTest::newRow("the adapter pulled out")
            << "pulled" << false << "PORT LOST: Input/output error";
        QTest::newRow("the adapter pulled out during an answer")
            << "pulled" << true << "PORT LOST: Input/output error";
    }
    void closedPortEndsTheWait()
    {
        QFETCH(QString, how);
        QFETCH(bool, pending);
        QFETCH(QString, trouble);
        FakePortLine l;
        l.line.QueueFrame(Adjust);
        if (pending)
            l.port->Receive(QByteArray::fromHex("06 01 4A"));
        l.Ticks(10);

        if (how == "pulled")
            l.port->PullOut(QStringLiteral("Input/output error"));
        else
            l.line.ChoosePort(how == "none" ? 0 : 2);

        QCOMPARE(l.line.AwaitedAnswers(), 0);
        QVERIFY(l.line.HeldBytes().isEmpty());
        QCOMPARE(l.line.TimeoutCounter(), 100);
        QCOMPARE(l.line.ErrorFlag(), true);
        QCOMPARE(l.line.LinkTrouble(), trouble);
        QCOMPARE(l.line.FrameOutstanding(1), false);
        QSignalSpy notSent(&l.line, &TLine::FrameNotSent);
        l.line.QueueFrame(Enter);
        QCOMPARE(l.port->written.size(), how == "none" ? 1 : 2);
        QCOMPARE(notSent.size(), how == "none" ? 1 : 0);
        l.Ticks(TLine::TimeoutResetTicks);
        QCOMPARE(l.LogLines().filter("TIMEOUT").size(), how == "none" ? 0 : 1); // Enter's own
    }

    // Frames are numbered in the order they are queued; the second of two stays outstanding only
    // while it waits in the queue or awaits its acknowledgement on the line.
    void frameOutstanding_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("outstanding");
        QTest::newRow("waits in the queue") << "" << true;
        QTest::newRow("on the line") << "sent" << true;
        QTest::newRow("acknowledged") << "ACK" << false;
        QTest::newRow("refused") << "NAK" << false;
        QTest::newRow("timed out") << "time-out" << false;
        QTest::newRow("cleared from the queue") << "clear" << false;
        QTest::newRow("dropped, no open port") << "no port" << false;
    }
    void frameOutstanding()
    {
        QFETCH(QString, event);
        QFETCH(bool, outstanding);
        FakePortLine l;
        l.line.QueueFrame(Adjust); // frame 1, sent
        if (event == "no port") {
            l.port->PullOut("gone"); // ends the wait for frame 1
            l.line.ChoosePort(0);
        }
        l.line.QueueFrame(Enter); // frame 2
        QCOMPARE(l.line.LastQueuedFrame(), 2);
        if (event == "no port") {
            QVERIFY(l.LogLines().contains(">* " + UTools::BytesToHexLine(Enter)));
        } else if (event == "clear") {
            l.line.ClearSendQueue();
        } else if (!event.isEmpty()) {
            l.port->Receive(AckByte);
            l.Ticks(1);
            QCOMPARE(l.line.LastSentFrame(), 2);
        }
        if (event == "ACK" || event == "NAK")
            l.port->Receive(event == "ACK" ? AckByte : QByteArray("\x15"));
        if (event == "time-out")
            l.Ticks(TLine::TimeoutResetTicks + TLine::LateAnswerTicks);

        QCOMPARE(l.line.FrameOutstanding(2), outstanding);
        QCOMPARE(l.line.FrameOutstanding(3), false); // not queued yet
    }

    void acknowledgementAndRecordInOneChunk()
    {
        FakePortLine l;
        l.line.QueueFrame(Adjust);
        // A record of a command without a field to fill: only logged.
        l.port->Receive(QByteArray::fromHex("06 01 09 00 00 00 00 0A"));

        QCOMPARE(l.LogLines().mid(0, 3),
                 QStringList({"< RECORD: ADPR=01 CMD=09 DAT1=00 DAT2=00 DAT3=00 DAT4=00", "< ACK",
                              "< 06 01 09 00 00 00 00 0A"}));
        QVERIFY(l.line.HeldBytes().isEmpty());
        QCOMPARE(l.line.AwaitedAnswers(), 0);
        QCOMPARE(l.line.ErrorFlag(), false);
    }

    void missingAcknowledgementTimesOut()
    {
        FakePortLine l;
        l.line.QueueFrame(Adjust);
        l.line.QueueFrame(Enter); // waits behind the first; takes one tick

        l.Ticks(98);
        QCOMPARE(l.LogLines().filter("TIMEOUT").size(), 0);
        QCOMPARE(l.port->written.size(), 1);
        l.Ticks(1);

        QCOMPARE(l.LogLines().filter("TIMEOUT"), QStringList({"TIMEOUT (answers):1"}));
        QCOMPARE(l.line.ErrorFlag(), true);
        QCOMPARE(l.line.TimeoutCounter(), 100);
        // The next queued frame goes out once the wait for a late answer has passed.
        QCOMPARE(l.port->written, QByteArrayList({Adjust}));
        l.Ticks(TLine::LateAnswerTicks);
        QCOMPARE(l.port->written, QByteArrayList({Adjust, Enter}));
        QCOMPARE(l.line.AwaitedAnswers(), 1);
        QCOMPARE(l.LogLines().mid(0, 2),
                 QStringList({"> " + UTools::BytesToHexLine(Enter), "TIMEOUT (answers):1"}));
    }

    void frameNotSentWithoutOpenPort_data()
    {
        QTest::addColumn<int>("portIndex");
        QTest::addColumn<bool>("openSucceeds");
        QTest::addColumn<QList<int>>("selectedPorts");
        QTest::addColumn<QStringList>("why"); // the line that says why, below the first ">* "

        QTest::newRow("NONE chosen") << 0 << true << QList<int>() << QStringList();
        QTest::newRow("port cannot be opened")
            << 3 << false << QList<int>({3, 3})
            << QStringList{"PORT: cannot open /dev/ttyFAKE0: Permission denied"};
    }
    void frameNotSentWithoutOpenPort()
    {
        QFETCH(int, portIndex);
        QFETCH(bool, openSucceeds);
        QFETCH(QList<int>, selectedPorts);
        QFETCH(QStringList, why);

        FakePortLine l;
        l.line.ChoosePort(portIndex);
        l.port->openSucceeds = openSucceeds;
        QSignalSpy notSent(&l.line, &TLine::FrameNotSent);
        l.line.QueueFrame(Adjust);
        l.line.QueueFrame(Enter);

        QCOMPARE(l.LogLines(),
                 QStringList({">* " + UTools::BytesToHexLine(Enter),
                              "ADD: " + UTools::BytesToHexLine(Enter), ">* " + AdjustLine}) +
                     why + QStringList{"ADD: " + AdjustLine});
        QCOMPARE(l.QueueLines(), QStringList());
        QCOMPARE(l.port->selectedPorts, selectedPorts); // every frame tries again
        QVERIFY(l.port->written.isEmpty());
        QCOMPARE(l.line.AwaitedAnswers(), 0);
        QCOMPARE(l.line.ErrorFlag(), false);
        // Each frame is told as not sent, and why.
        const QString reason = why.isEmpty() ? QStringLiteral("no port chosen") : why.first();
        QCOMPARE(notSent.size(), 2);
        QCOMPARE(notSent[0], QVariantList({1, reason}));
        QCOMPARE(notSent[1], QVariantList({2, reason}));
        QCOMPARE(l.line.LinkTrouble(), reason);
    }

    void frameWaitsWhileThePortIsOpening_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QStringList>("outcomeLines");
        QTest::addColumn<int>("awaited");
        QTest::newRow("opening succeeds") << true << QStringList{"> " + AdjustLine} << 1;
        QTest::newRow("opening fails")
            << false
            << QStringList{">* " + AdjustLine, "PORT: cannot open /dev/ttyFAKE0: Permission denied"}
            << 0;
    }
    void frameWaitsWhileThePortIsOpening()
    {
        QFETCH(bool, opened);
        QFETCH(QStringList, outcomeLines);
        QFETCH(int, awaited);

        FakePortLine l;
        l.port->opensLater = true;
        l.line.QueueFrame(Adjust);
        l.Ticks(5);
        // Neither sent nor dropped while the opening goes on, and the ticks do not wait for it.
        QCOMPARE(l.QueueLines(), QStringList{AdjustLine});
        QCOMPARE(l.LogLines(), QStringList{"ADD: " + AdjustLine});
        QCOMPARE(l.line.AwaitedAnswers(), 0);

        l.port->EndOpening(opened);
        l.Ticks(1);
        QCOMPARE(l.LogLines(), outcomeLines + QStringList{"ADD: " + AdjustLine});
        QCOMPARE(l.QueueLines(), QStringList());
        QCOMPARE(l.port->written, opened ? QByteArrayList{Adjust} : QByteArrayList());
        QCOMPARE(l.line.AwaitedAnswers(), awaited);
        QCOMPARE(l.line.ErrorFlag(), false);
    }

    void frameAfterAFailedOpeningStartsANewOne()
    {
        FakePortLine l;
        l.port->opensLater = true;
        l.line.QueueFrame(Adjust);
        l.port->EndOpening(false);
        l.line.QueueFrame(Enter); // takes Adjust: not sent
        l.Ticks(1);               // takes Enter: opens again and waits

        QCOMPARE(l.LogLines().first(), ">* " + AdjustLine);
        QCOMPARE(l.QueueLines(), QStringList{UTools::BytesToHexLine(Enter)});
        QVERIFY(l.port->IsOpening());
    }

    // Bytes held when a frame is sent pass through the acknowledgement step first, oldest first;
    // having come before the frame, none of them acknowledges it, and the frame's answer after
    // them is unclear.
    void frameSentWhileAnswerPendingTakesOldestByteFirst_data()
    {
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<QStringList>("lines"); // newest first
        QTest::addColumn<QString>("reason");
        QTest::newRow("the start of an answer")
            << QByteArray::fromHex("01 4A") << QStringList({"< ACK", "< ??? : 4A", "< ??? : 01"})
            << "the ACK came after 2 stray bytes: 01 4A";
        QTest::newRow("an acknowledgement too many, held as the start of an answer")
            << QByteArray::fromHex("06") << QStringList({"< ACK", "< ??? : 06"})
            << "the ACK came after 1 stray byte: 06";
    }
    void frameSentWhileAnswerPendingTakesOldestByteFirst()
    {
        QFETCH(QByteArray, held);
        QFETCH(QStringList, lines);
        QFETCH(QString, reason);
        FakePortLine l;
        l.port->Receive(held); // nothing awaited
        l.line.QueueFrame(Adjust);
        QCOMPARE(l.port->written.size(), 1);
        QCOMPARE(l.line.AwaitedAnswers(), 1);
        QSignalSpy answered(&l.line, &TLine::FrameAnswered);
        QSignalSpy unclear(&l.line, &TLine::FrameUnclear);

        l.port->Receive(AckByte);
        QCOMPARE(l.LogLines().mid(0, lines.size() + 1), lines + QStringList{"< 06"});
        QVERIFY(l.line.HeldBytes().isEmpty());
        QCOMPARE(l.line.AwaitedAnswers(), 0);
        QCOMPARE(l.line.ErrorFlag(), true);
        QVERIFY(answered.isEmpty());
        QCOMPARE(unclear.size(), 1);
        QCOMPARE(unclear[0], QVariantList({1, reason}));
    }

    // The send tick rests while a tick would change nothing (no queued line, no acknowledgement
    // awaited, nothing held, counter at 100) and runs again whenever that stops being so: each
    // row leaves the idle link one way and comes back another.
    void sendTickRestsWhileLinkIsIdle_data()
    {
        QTest::addColumn<int>("portIndex");
        QTest::addColumn<QByteArrayList>("queued");
        QTest::addColumn<QByteArray>("arriving");
        QTest::addColumn<int>("ticksUntilIdle");
        QTest::addColumn<QByteArray>("closingBytes");

        const QByteArray record = QByteArray::fromHex("01 4A 11 51 03 A1 51");
        QTest::newRow("frame sent, acknowledged")
            << 1 << QByteArrayList{Adjust} << QByteArray() << 3 << AckByte;
        QTest::newRow("frame sent, no acknowledgement: time-out and the wait for a late answer")
            << 1 << QByteArrayList{Adjust} << QByteArray()
            << TLine::TimeoutResetTicks + TLine::LateAnswerTicks << QByteArray();
        // Each frame is dropped in the tick that its queuing runs: the link never leaves idle.
        QTest::newRow("no port: frames dropped")
            << 0 << QByteArrayList{Adjust, Enter} << QByteArray() << 0 << QByteArray();
        QTest::newRow("bytes while idle, answer completed")
            << 1 << QByteArrayList{} << record.first(3) << 3 << record.mid(3);
        QTest::newRow("bytes while idle, answer never completed: time-out and the late answer")
            << 1 << QByteArrayList{} << record.first(3)
            << TLine::TimeoutResetTicks + TLine::LateAnswerTicks << QByteArray();
    }
    void sendTickRestsWhileLinkIsIdle()
    {
        QFETCH(int, portIndex);
        QFETCH(QByteArrayList, queued);
        QFETCH(QByteArray, arriving);
        QFETCH(int, ticksUntilIdle);
        QFETCH(QByteArray, closingBytes);
        FakePortLine l; // ticks come from the test only: the event loop never runs here
        l.line.ChoosePort(portIndex);
        l.line.StartSendTick();
        l.Ticks(1);
        QVERIFY(!l.line.SendTick().isActive());

        for (const QByteArray& frame : queued)
            l.line.QueueFrame(frame);
        if (!arriving.isEmpty())
            l.port->Receive(arriving);
        for (int tick = 0; tick < ticksUntilIdle; ++tick) {
            QVERIFY2(l.line.SendTick().isActive(), qPrintable(QString::number(tick)));
            l.Ticks(1);
        }
        if (!closingBytes.isEmpty())
            l.port->Receive(closingBytes);

        QVERIFY(!l.line.SendTick().isActive());
        QCOMPARE(l.line.TimeoutCounter(), 100);
        QCOMPARE(l.line.AwaitedAnswers(), 0);
        QVERIFY(l.line.HeldBytes().isEmpty());
        QCOMPARE(l.QueueLines(), QStringList());
    }

    void nextGridTick_data()
    {
        QTest::addColumn<qint64>("remainingMs");
        QTest::addColumn<qint64>("restedMs");
        QTest::addColumn<qint64>("periodMs");
        QTest::addColumn<qint64>("expectedMs");
        QTest::newRow("before the next tick") << 30LL << 12LL << 50LL << 18LL;
        QTest::newRow("on the next tick") << 30LL << 30LL << 50LL << 0LL;
        QTest::newRow("just past it") << 30LL << 31LL << 50LL << 49LL;
        QTest::newRow("many periods later") << 30LL << 1030LL << 50LL << 0LL;
        QTest::newRow("many periods and a bit") << 30LL << 1041LL << 50LL << 39LL;
        QTest::newRow("no period") << 30LL << 12LL << 0LL << 0LL;
    }
    void nextGridTick()
    {
        QFETCH(qint64, remainingMs);
        QFETCH(qint64, restedMs);
        QFETCH(qint64, periodMs);
        QFETCH(qint64, expectedMs);
        QCOMPARE(MsToNextGridTick(remainingMs, restedMs, periodMs), expectedMs);
    }

    // A resting send tick wakes on the grid it ran on before it rested, not on a fresh period
    // from the wake, and runs on at its own period after that first tick.
    void sendTickWakesOnItsOldGrid()
    {
        FakePortLine l;
        const QTimer& timer = l.line.SendTick();
        l.line.StartSendTick();
        // Wait for a phase well away from a whole period, where a fresh start would stand.
        const QDeadlineTimer bound(1000);
        while (timer.remainingTime() > 30 && !bound.hasExpired()) {
        }
        const qint64 remainingAtRest = timer.remainingTime();
        QElapsedTimer sinceRest;
        sinceRest.start();
        l.Ticks(1);
        QVERIFY(!timer.isActive());

        l.line.QueueFrame(Adjust);
        const qint64 left = timer.remainingTime();
        const qint64 rested = sinceRest.elapsed();
        QVERIFY(timer.isActive());
        const qint64 offGrid = (left - MsToNextGridTick(remainingAtRest, rested, 50) + 50) % 50;
        QVERIFY2(qMin(offGrid, 50 - offGrid) <= 3, qPrintable(QString::number(offGrid)));

        QSignalSpy fired(&timer, &QTimer::timeout);
        QVERIFY(fired.wait(1000));
        QCOMPARE(timer.interval(), 50);
        QVERIFY(timer.isActive()); // the acknowledgement is still awaited
    }

    // A test, or anyone else, that stops the timer to tick by hand keeps it stopped.
    void stoppedSendTickStaysStopped()
    {
        FakePortLine l;
        l.line.QueueFrame(Adjust);
        l.line.QueueFrame(Enter);
        l.port->Receive(AckByte);
        l.Ticks(1);
        QCOMPARE(l.port->written, QByteArrayList({Adjust, Enter}));
        QVERIFY(!l.line.SendTick().isActive());
    }

    void lostDeviceIsReopenedByTheNextFrame()
    {
        FakePortLine l;
        l.line.QueueFrame(Adjust); // awaits its acknowledgement when the adapter goes
        l.port->PullOut(QStringLiteral("Input/output error"));

        QCOMPARE(l.LogLines().first(), QStringLiteral("PORT LOST: Input/output error"));
        QCOMPARE(l.line.PortOpen(), false);

        // Nothing can answer through the lost port: the next frame opens it again at once.
        l.line.QueueFrame(Enter);
        QCOMPARE(l.port->openAttempts, 2);
        QCOMPARE(l.port->written, QByteArrayList({Adjust, Enter}));
        QCOMPARE(l.LogLines().mid(0, 3), QStringList({"> " + UTools::BytesToHexLine(Enter),
                                                      "ADD: " + UTools::BytesToHexLine(Enter),
                                                      "PORT LOST: Input/output error"}));
    }
};

QTEST_MAIN(TestLine)
#include "test_line.moc"
