// The send queue, the send tick, the acknowledgement step and the traffic log, on a fake port.

#include "BrowseEdit.h"
#include "ConfigHome.h"
#include "FakePortWindow.h"
#include "TickGrid.h"
#include "UBarco.h"
#include "UTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace
{

const QByteArray Adjust = UBarco::BuildCommand(1, UBarco::Cmd::KeyAdjust, 0, 0, 0, 0);
const QString AdjustLine = QStringLiteral("02 00 01 09 00 00 00 00 0A");
const QByteArray Enter = UBarco::BuildCommand(1, UBarco::Cmd::KeyEnter, 0, 0, 0, 0);
const QByteArray Exit = UBarco::BuildCommand(1, UBarco::Cmd::KeyExit, 0, 0, 0, 0);
const QByteArray AckByte("\x06", 1);

} // namespace

class TestLink : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;

private slots:
    void frameOnIdleLinkGoesOutAtOnce()
    {
        FakePortWindow w;
        w.form.Line->QueueFrame(Adjust);

        QCOMPARE(w.LogLines(), QStringList({"> " + AdjustLine, "ADD: " + AdjustLine}));
        QCOMPARE(w.QueueLines(), QStringList());
        QCOMPARE(w.port->selectedPorts, QList<int>({1}));
        QCOMPARE(w.port->written, QByteArrayList({Adjust}));
        QCOMPARE(w.form.Line->AwaitedAnswers(), 1);
        QCOMPARE(w.form.Labelaswercount->text(), QStringLiteral("1"));
        QCOMPARE(w.form.LabelTimeout->text(), QStringLiteral("100"));
    }

    void oneFrameOnTheLineAtATime()
    {
        FakePortWindow w;
        w.form.Line->QueueFrame(Adjust);
        w.form.Line->QueueFrame(Enter);
        w.form.Line->QueueFrame(Exit);

        QCOMPARE(w.port->written, QByteArrayList({Adjust}));
        QCOMPARE(w.QueueLines().size(), 2);
        // Every frame queued while an acknowledgement is awaited takes one tick off the counter.
        QCOMPARE(w.form.Line->TimeoutCounter(), 98);
        QCOMPARE(w.form.LabelTimeout->text(), QStringLiteral("98"));

        w.Ticks(5);
        QCOMPARE(w.port->written.size(), 1);

        w.port->Receive(AckByte);
        QCOMPARE(w.form.Line->AwaitedAnswers(), 0);
        QCOMPARE(w.form.LabelTimeout->text(), QStringLiteral("100"));
        QCOMPARE(w.port->written.size(), 1);
        w.Ticks(1);
        QCOMPARE(w.port->written, QByteArrayList({Adjust, Enter}));
        QCOMPARE(w.QueueLines(), QStringList({UTools::BytesToHexLine(Exit)}));
    }

    // Only an ACK or a NAK ends the wait and restarts the count towards the time-out; one that
    // comes after stray bytes leaves the frame's result unclear.
    void acknowledgementStep_data()
    {
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<QStringList>("lines"); // written by the step, newest first
        QTest::addColumn<int>("awaited");
        QTest::addColumn<bool>("errorFlag");
        // How the step reported frame 1: "ACK", "NAK", the reason of an unclear answer, or "" for
        // not answered.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("counter"); // TimeoutCounter after the step, 90 before it

        QTest::newRow("ACK") << QByteArray("\x06") << QStringList{"< ACK"} << 0 << false << "ACK"
                             << 100;
        QTest::newRow("NAK ends the wait, no error")
            << QByteArray("\x15") << QStringList{"< NAK"} << 0 << false << "NAK" << 100;
        QTest::newRow("other byte: error, still awaiting, the count goes on")
            << QByteArray("\x41") << QStringList{"< ??? : 41"} << 1 << true << "" << 90;
        QTest::newRow("other byte dropped, the ACK after it unclear")
            << QByteArray("\x41\x06") << QStringList{"< ACK", "< ??? : 41"} << 0 << true
            << "the ACK came after 1 stray byte: 41" << 100;
        QTest::newRow("stray bytes before a NAK: unclear")
            << QByteArray::fromHex("41 42 15") << QStringList{"< NAK", "< ??? : 42", "< ??? : 41"}
            << 0 << true << "the NAK came after 2 stray bytes: 41 42" << 100;
        QTest::newRow("0x00 is not an acknowledgement")
            << QByteArray(1, '\0') << QStringList{"< ??? : 00"} << 1 << true << "" << 90;
    }
    void acknowledgementStep()
    {
        QFETCH(QByteArray, chunk);
        QFETCH(QStringList, lines);
        QFETCH(int, awaited);
        QFETCH(bool, errorFlag);
        QFETCH(QString, answer);
        QFETCH(int, counter);

        FakePortWindow w;
        w.form.Line->QueueFrame(Adjust);
        w.Ticks(10);
        QSignalSpy answers(w.form.Line, &TLine::FrameAnswered);
        QSignalSpy unclear(w.form.Line, &TLine::FrameUnclear);
        QCOMPARE(w.form.Line->TimeoutCounter(), 90);
        const QStringList before = w.LogLines();

        w.port->Receive(chunk);

        const QStringList expected =
            lines + QStringList{"< " + UTools::BytesToHexLine(chunk)} + before;
        QCOMPARE(w.LogLines(), expected);
        QCOMPARE(w.form.Line->AwaitedAnswers(), awaited);
        QCOMPARE(w.form.Labelaswercount->text(), QString::number(awaited));
        QCOMPARE(w.form.Line->ErrorFlag(), errorFlag);
        QCOMPARE(w.form.CheckBoxErrorFlag->isChecked(), errorFlag);
        const bool clear = answer == "ACK" || answer == "NAK";
        QCOMPARE(answers.size(), clear ? 1 : 0);
        if (clear)
            QCOMPARE(answers[0], QVariantList({1, answer == "ACK"}));
        QCOMPARE(unclear.size(), !clear && !answer.isEmpty() ? 1 : 0);
        if (!unclear.isEmpty())
            QCOMPARE(unclear[0], QVariantList({1, answer}));
        QCOMPARE(w.form.Line->FrameOutstanding(1), answer.isEmpty());
        QCOMPARE(w.form.Line->TimeoutCounter(), counter);
        QVERIFY(w.form.Line->HeldBytes().isEmpty());
    }

    // A line that trickles a stray byte every 0.9 s (18 ticks) while an acknowledgement is
    // awaited: the frame times out 100 ticks after it was sent all the same.
    void strayBytesDoNotHoldTheTimeOutOpen()
    {
        FakePortWindow w;
        w.form.Line->QueueFrame(Adjust);
        for (int tick = 1; tick < TLine::TimeoutResetTicks; ++tick) {
            w.Ticks(1);
            if (tick % 18 == 0)
                w.port->Receive(QByteArray("\x41"));
        }
        QCOMPARE(w.LogLines().filter("TIMEOUT").size(), 0);
        w.Ticks(1);
        QCOMPARE(w.LogLines().first(), QStringLiteral("TIMEOUT (answers):1"));
        QCOMPARE(w.form.Line->AwaitedAnswers(), 0);
        QCOMPARE(w.form.Line->LinkTrouble(), QStringLiteral("no acknowledgement came (TIMEOUT)"));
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
            << TLine::LateAnswerTicks - 1 << QByteArray::fromHex("06 01 4A 11 51 03 A1 51")
            << true;
        QTest::newRow("an ACK after the wait: the next frame's")
            << TLine::LateAnswerTicks << AckByte << false;
    }
    void lateAnswerIsNotTakenForTheNextFrames()
    {
        QFETCH(int, lateTicks);
        QFETCH(QByteArray, late);
        QFETCH(bool, dropped);
        FakePortWindow w;
        QSignalSpy answers(w.form.Line, &TLine::FrameAnswered);
        w.form.Line->QueueFrame(Adjust);
        w.form.Line->QueueFrame(Enter);
        w.Ticks(TLine::TimeoutResetTicks - 1);
        QCOMPARE(w.LogLines().first(), QStringLiteral("TIMEOUT (answers):1"));

        w.Ticks(lateTicks - 1);
        QCOMPARE(w.port->written, QByteArrayList{Adjust});
        w.Ticks(1);
        QCOMPARE(w.port->written.size(), dropped ? 1 : 2);
        w.port->Receive(late);

        if (dropped) {
            QCOMPARE(w.LogLines().first(),
                     "< late answer dropped: " + UTools::BytesToHexLine(late));
            QVERIFY(w.form.Line->HeldBytes().isEmpty());
            QCOMPARE(w.form.Line->AwaitedAnswers(), 0);
            QVERIFY(answers.isEmpty());
            w.Ticks(TLine::LateAnswerTicks - lateTicks);
            QCOMPARE(w.port->written, QByteArrayList({Adjust, Enter}));
            QCOMPARE(w.LogLines().first(), "> " + UTools::BytesToHexLine(Enter));
            w.port->Receive(AckByte);
        }
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers[0], QVariantList({2, true}));
        QCOMPARE(w.LogLines().first(), QStringLiteral("< ACK"));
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
        FakePortWindow w;
        w.form.Line->QueueFrame(Adjust);
        if (pending)
            w.port->Receive(QByteArray::fromHex("06 01 4A"));
        w.Ticks(10);

        if (how == "pulled")
            w.port->PullOut(QStringLiteral("Input/output error"));
        else
            w.form.SetComPortIndex(how == "none" ? 0 : 2);

        QCOMPARE(w.form.Line->AwaitedAnswers(), 0);
        QVERIFY(w.form.Line->HeldBytes().isEmpty());
        QCOMPARE(w.form.Line->TimeoutCounter(), 100);
        QCOMPARE(w.form.Line->ErrorFlag(), true);
        QCOMPARE(w.form.Line->LinkTrouble(), trouble);
        QCOMPARE(w.form.Line->FrameOutstanding(1), false);
        QSignalSpy notSent(w.form.Line, &TLine::FrameNotSent);
        w.form.Line->QueueFrame(Enter);
        QCOMPARE(w.port->written.size(), how == "none" ? 1 : 2);
        QCOMPARE(notSent.size(), how == "none" ? 1 : 0);
        w.Ticks(TLine::TimeoutResetTicks);
        QCOMPARE(w.LogLines().filter("TIMEOUT").size(), how == "none" ? 0 : 1); // Enter's own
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
        FakePortWindow w;
        w.form.Line->QueueFrame(Adjust); // frame 1, sent
        if (event == "no port") {
            w.port->PullOut("gone"); // ends the wait for frame 1
            w.form.SetComPortIndex(0);
        }
        w.form.Line->QueueFrame(Enter); // frame 2
        QCOMPARE(w.form.Line->LastQueuedFrame(), 2);
        if (event == "no port") {
            QVERIFY(w.LogLines().contains(">* " + UTools::BytesToHexLine(Enter)));
        } else if (event == "clear") {
            w.form.ButtonClearSendQueueClick();
        } else if (!event.isEmpty()) {
            w.port->Receive(AckByte);
            w.Ticks(1);
            QCOMPARE(w.form.Line->LastSentFrame(), 2);
        }
        if (event == "ACK" || event == "NAK")
            w.port->Receive(event == "ACK" ? AckByte : QByteArray("\x15"));
        if (event == "time-out")
            w.Ticks(TLine::TimeoutResetTicks + TLine::LateAnswerTicks);

        QCOMPARE(w.form.Line->FrameOutstanding(2), outstanding);
        QCOMPARE(w.form.Line->FrameOutstanding(3), false); // not queued yet
    }

    void acknowledgementAndRecordInOneChunk()
    {
        FakePortWindow w;
        w.form.Line->QueueFrame(Adjust);
        // A record of a command without a field to fill: only logged.
        w.port->Receive(QByteArray::fromHex("06 01 09 00 00 00 00 0A"));

        QCOMPARE(w.LogLines().mid(0, 3),
                 QStringList({"< RECORD: ADPR=01 CMD=09 DAT1=00 DAT2=00 DAT3=00 DAT4=00", "< ACK",
                              "< 06 01 09 00 00 00 00 0A"}));
        QVERIFY(w.form.Line->HeldBytes().isEmpty());
        QCOMPARE(w.form.Line->AwaitedAnswers(), 0);
        QCOMPARE(w.form.Line->ErrorFlag(), false);
    }

    void surplusAcknowledgementIsHeldUntilTimeout()
    {
        FakePortWindow w;
        w.form.Line->QueueFrame(Adjust);
        w.port->Receive(QByteArray("\x06\x06"));

        // The second byte is taken as the start of an answer, which never completes.
        QCOMPARE(w.form.Line->HeldBytes(), QByteArray("\x06"));
        QCOMPARE(w.form.Line->TimeoutCounter(), 100);
        w.Ticks(99);
        QCOMPARE(w.form.Line->TimeoutCounter(), 1);
        QCOMPARE(w.form.Line->ErrorFlag(), false);
        w.Ticks(1);

        QCOMPARE(w.LogLines().first(), QStringLiteral("TIMEOUT (0):06"));
        QCOMPARE(w.LogLines().filter("TIMEOUT").size(), 1);
        QVERIFY(w.form.Line->HeldBytes().isEmpty());
        QCOMPARE(w.form.Line->ErrorFlag(), true);
        QCOMPARE(w.form.CheckBoxErrorFlag->isChecked(), true);
        QCOMPARE(w.form.Line->TimeoutCounter(), 100);
        QCOMPARE(w.form.LabelTimeout->text(), QStringLiteral("100"));
    }

    void missingAcknowledgementTimesOut()
    {
        FakePortWindow w;
        w.form.Line->QueueFrame(Adjust);
        w.form.Line->QueueFrame(Enter); // waits behind the first; takes one tick

        w.Ticks(98);
        QCOMPARE(w.LogLines().filter("TIMEOUT").size(), 0);
        QCOMPARE(w.port->written.size(), 1);
        w.Ticks(1);

        QCOMPARE(w.LogLines().filter("TIMEOUT"), QStringList({"TIMEOUT (answers):1"}));
        QCOMPARE(w.form.Line->ErrorFlag(), true);
        QCOMPARE(w.form.Line->TimeoutCounter(), 100);
        // The next queued frame goes out once the wait for a late answer has passed.
        QCOMPARE(w.port->written, QByteArrayList({Adjust}));
        w.Ticks(TLine::LateAnswerTicks);
        QCOMPARE(w.port->written, QByteArrayList({Adjust, Enter}));
        QCOMPARE(w.form.Line->AwaitedAnswers(), 1);
        QCOMPARE(w.LogLines().mid(0, 2),
                 QStringList({"> " + UTools::BytesToHexLine(Enter), "TIMEOUT (answers):1"}));
    }

    void idleLinkHoldsCounterAt100()
    {
        FakePortWindow w;
        w.form.Line->QueueFrame(Adjust);
        w.Ticks(30);
        w.port->Receive(AckByte);
        w.form.Line->SetTimeoutCounter(42);
        w.Ticks(1);
        QCOMPARE(w.form.Line->TimeoutCounter(), 100);
        QCOMPARE(w.form.LabelTimeout->text(), QStringLiteral("100"));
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

        FakePortWindow w;
        w.form.SetComPortIndex(portIndex);
        w.port->openSucceeds = openSucceeds;
        QSignalSpy notSent(w.form.Line, &TLine::FrameNotSent);
        w.form.Line->QueueFrame(Adjust);
        w.form.Line->QueueFrame(Enter);

        QCOMPARE(w.LogLines(),
                 QStringList({">* " + UTools::BytesToHexLine(Enter),
                              "ADD: " + UTools::BytesToHexLine(Enter), ">* " + AdjustLine}) +
                     why + QStringList{"ADD: " + AdjustLine});
        QCOMPARE(w.QueueLines(), QStringList());
        QCOMPARE(w.port->selectedPorts, selectedPorts); // every frame tries again
        QVERIFY(w.port->written.isEmpty());
        QCOMPARE(w.form.Line->AwaitedAnswers(), 0);
        QCOMPARE(w.form.Line->ErrorFlag(), false);
        // Each frame is told as not sent, and why.
        const QString reason = why.isEmpty() ? QStringLiteral("no port chosen") : why.first();
        QCOMPARE(notSent.size(), 2);
        QCOMPARE(notSent[0], QVariantList({1, reason}));
        QCOMPARE(notSent[1], QVariantList({2, reason}));
        QCOMPARE(w.form.Line->LinkTrouble(), reason);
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

        FakePortWindow w;
        w.port->opensLater = true;
        w.form.Line->QueueFrame(Adjust);
        w.Ticks(5);
        // Neither sent nor dropped while the opening goes on, and the ticks do not wait for it.
        QCOMPARE(w.QueueLines(), QStringList{AdjustLine});
        QCOMPARE(w.LogLines(), QStringList{"ADD: " + AdjustLine});
        QCOMPARE(w.form.Line->AwaitedAnswers(), 0);

        w.port->EndOpening(opened);
        w.Ticks(1);
        QCOMPARE(w.LogLines(), outcomeLines + QStringList{"ADD: " + AdjustLine});
        QCOMPARE(w.QueueLines(), QStringList());
        QCOMPARE(w.port->written, opened ? QByteArrayList{Adjust} : QByteArrayList());
        QCOMPARE(w.form.Line->AwaitedAnswers(), awaited);
        QCOMPARE(w.form.Line->ErrorFlag(), false);
    }

    void frameAfterAFailedOpeningStartsANewOne()
    {
        FakePortWindow w;
        w.port->opensLater = true;
        w.form.Line->QueueFrame(Adjust);
        w.port->EndOpening(false);
        w.form.Line->QueueFrame(Enter); // takes Adjust: not sent
        w.Ticks(1);               // takes Enter: opens again and waits

        QCOMPARE(w.LogLines().first(), ">* " + AdjustLine);
        QCOMPARE(w.QueueLines(), QStringList{UTools::BytesToHexLine(Enter)});
        QVERIFY(w.port->IsOpening());
    }

    // Why the port did not open is logged the first time and whenever the reason changes, also
    // after the port was open for a while; during a block program the block logs get it too.
    void whyThePortDidNotOpen()
    {
        FakePortWindow w;
        w.port->openSucceeds = false;
        const auto attempt = [&w](const QString& reason) {
            w.port->openFailure = reason;
            w.form.Line->QueueFrame(Adjust);
            return w.LogLines().filter("PORT: ");
        };
        const QString denied = "PORT: cannot open /dev/ttyUSB0: Permission denied";
        const QString absent = "PORT: cannot open /dev/ttyUSB0: No such file or directory";

        QCOMPARE(attempt("/dev/ttyUSB0: Permission denied"), QStringList{denied});
        QCOMPARE(attempt("/dev/ttyUSB0: Permission denied"), QStringList{denied});
        QCOMPARE(attempt("/dev/ttyUSB0: No such file or directory"), QStringList({absent, denied}));
        QCOMPARE(w.LogLines().count(">* " + AdjustLine), 3);

        w.port->openSucceeds = true;
        w.form.Line->QueueFrame(Adjust); // opens
        w.port->PullOut("gone");
        w.port->openSucceeds = false;
        const QTemporaryDir blocks; // a read run needs a directory
        w.form.EditBlockDir->SetPath(blocks.path());
        w.form.ButtonReadAllClick();
        w.Ticks(TLine::TimeoutResetTicks); // the frame on the lost line times out
        QCOMPARE(attempt("/dev/ttyUSB0: No such file or directory"),
                 QStringList({absent, absent, denied}));
        QCOMPARE(LineView::Line(w.form.MemoLogBlocks, 0), absent);
        QCOMPARE(LineView::Line(w.form.MemoLogFast, 0), absent);
    }

    // A port chosen on the "Config" page while another is open closes the open one: the next
    // frame opens the port chosen, or is not sent when "NONE" is chosen.
    void portFollowsTheChoice_data()
    {
        QTest::addColumn<int>("laterChoice");
        QTest::addColumn<QString>("closing"); // the log line; empty when the port stays open
        QTest::newRow("another port") << 2 << "PORT: closed /dev/ttyFAKE0, COM2 chosen";
        QTest::newRow("NONE") << 0 << "PORT: closed /dev/ttyFAKE0, no port chosen";
        QTest::newRow("the same port") << 1 << "";
    }
    void portFollowsTheChoice()
    {
        QFETCH(int, laterChoice);
        QFETCH(QString, closing);
        FakePortWindow w;
        w.form.Line->QueueFrame(Adjust);
        w.port->Receive(AckByte);
        w.form.ComboBoxComPort->setCurrentIndex(laterChoice);
        QCOMPARE(w.port->IsOpen(), closing.isEmpty());
        QCOMPARE(w.LogLines().first(), closing.isEmpty() ? "< ACK" : closing);
        w.form.Line->QueueFrame(Enter);

        QCOMPARE(w.port->written,
                 laterChoice ? QByteArrayList({Adjust, Enter}) : QByteArrayList({Adjust}));
        QCOMPARE(w.port->selectedPorts, laterChoice == 2 ? QList<int>({1, 2}) : QList<int>({1}));
        QCOMPARE(w.port->OpenPortNumber(), laterChoice);
        if (!laterChoice)
            QCOMPARE(w.LogLines().first(), ">* " + UTools::BytesToHexLine(Enter));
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
        FakePortWindow w;
        w.port->Receive(held); // nothing awaited
        w.form.Line->QueueFrame(Adjust);
        QCOMPARE(w.port->written.size(), 1);
        QCOMPARE(w.form.Line->AwaitedAnswers(), 1);
        QSignalSpy answered(w.form.Line, &TLine::FrameAnswered);
        QSignalSpy unclear(w.form.Line, &TLine::FrameUnclear);

        w.port->Receive(AckByte);
        QCOMPARE(w.LogLines().mid(0, lines.size() + 1), lines + QStringList{"< 06"});
        QVERIFY(w.form.Line->HeldBytes().isEmpty());
        QCOMPARE(w.form.Line->AwaitedAnswers(), 0);
        QCOMPARE(w.form.Line->ErrorFlag(), true);
        QVERIFY(answered.isEmpty());
        QCOMPARE(unclear.size(), 1);
        QCOMPARE(unclear[0], QVariantList({1, reason}));
    }

    void logKeepsNewest100Lines()
    {
        FakePortWindow w;
        for (int i = 0; i < 150; ++i)
            w.form.Line->Log(QStringLiteral("line %1").arg(i));
        const QStringList lines = w.LogLines();
        QCOMPARE(lines.size(), 100);
        QCOMPARE(lines.first(), QStringLiteral("line 149"));
        QCOMPARE(lines.last(), QStringLiteral("line 50"));
    }

    void clearSendQueueKeepsAwaitedAcknowledgement()
    {
        FakePortWindow w;
        w.form.Line->QueueFrame(Adjust);
        w.form.Line->QueueFrame(Enter);
        w.form.Line->QueueFrame(Exit);
        w.form.ButtonClearSendQueue->click();

        QCOMPARE(w.QueueLines(), QStringList());
        QCOMPARE(w.form.Line->AwaitedAnswers(), 1);
        w.Ticks(98);
        QCOMPARE(w.LogLines().first(), QStringLiteral("TIMEOUT (answers):1"));
        QCOMPARE(w.port->written.size(), 1);
    }

    void clearLog()
    {
        FakePortWindow w;
        w.form.Line->QueueFrame(Adjust);
        w.form.ButtonClearLog->click();
        QCOMPARE(w.LogLines(), QStringList());
        QCOMPARE(w.form.Line->AwaitedAnswers(), 1);
    }

    void errorFlagFollowsCheckBox()
    {
        FakePortWindow w;
        w.form.CheckBoxErrorFlag->click();
        QCOMPARE(w.form.Line->ErrorFlag(), true);
        w.form.CheckBoxErrorFlag->click();
        QCOMPARE(w.form.Line->ErrorFlag(), false);
    }

    void setErrorFlagShowsItWithoutEcho()
    {
        FakePortWindow w;
        QList<int> tagsSeen;
        connect(w.form.CheckBoxErrorFlag, &QCheckBox::toggled, w.form.CheckBoxErrorFlag,
                [&] { tagsSeen.append(w.form.CheckBoxErrorFlag->property("Tag").toInt()); });

        w.form.Line->SetErrorFlag(true);
        QCOMPARE(w.form.CheckBoxErrorFlag->isChecked(), true);
        w.form.Line->SetErrorFlag(false);
        QCOMPARE(w.form.CheckBoxErrorFlag->isChecked(), false);

        QCOMPARE(tagsSeen, QList<int>({1, 1})); // the change handler saw the programmatic mark
        QCOMPARE(w.form.CheckBoxErrorFlag->property("Tag").toInt(), 0);
        QCOMPARE(w.form.Line->ErrorFlag(), false);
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
        FakePortWindow w; // ticks come from the test only: the event loop never runs here
        w.form.SetComPortIndex(portIndex);
        w.form.Line->StartSendTick();
        w.Ticks(1);
        QVERIFY(!w.form.Line->SendTick().isActive());

        for (const QByteArray& frame : queued)
            w.form.Line->QueueFrame(frame);
        if (!arriving.isEmpty())
            w.port->Receive(arriving);
        for (int tick = 0; tick < ticksUntilIdle; ++tick) {
            QVERIFY2(w.form.Line->SendTick().isActive(), qPrintable(QString::number(tick)));
            w.Ticks(1);
        }
        if (!closingBytes.isEmpty())
            w.port->Receive(closingBytes);

        QVERIFY(!w.form.Line->SendTick().isActive());
        QCOMPARE(w.form.Line->TimeoutCounter(), 100);
        QCOMPARE(w.form.Line->AwaitedAnswers(), 0);
        QVERIFY(w.form.Line->HeldBytes().isEmpty());
        QCOMPARE(w.QueueLines(), QStringList());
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
        FakePortWindow w;
        const QTimer& timer = w.form.Line->SendTick();
        w.form.Line->StartSendTick();
        // Wait for a phase well away from a whole period, where a fresh start would stand.
        const QDeadlineTimer bound(1000);
        while (timer.remainingTime() > 30 && !bound.hasExpired()) {
        }
        const qint64 remainingAtRest = timer.remainingTime();
        QElapsedTimer sinceRest;
        sinceRest.start();
        w.Ticks(1);
        QVERIFY(!timer.isActive());

        w.form.Line->QueueFrame(Adjust);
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
        FakePortWindow w;
        w.form.Line->QueueFrame(Adjust);
        w.form.Line->QueueFrame(Enter);
        w.port->Receive(AckByte);
        w.Ticks(1);
        QCOMPARE(w.port->written, QByteArrayList({Adjust, Enter}));
        QVERIFY(!w.form.Line->SendTick().isActive());
    }

    void lostDeviceIsReopenedByTheNextFrame()
    {
        FakePortWindow w;
        w.form.Line->QueueFrame(Adjust); // awaits its acknowledgement when the adapter goes
        w.port->PullOut(QStringLiteral("Input/output error"));

        QCOMPARE(w.LogLines().first(), QStringLiteral("PORT LOST: Input/output error"));
        QCOMPARE(w.form.Line->PortOpen(), false);

        // Nothing can answer through the lost port: the next frame opens it again at once.
        w.form.Line->QueueFrame(Enter);
        QCOMPARE(w.port->openAttempts, 2);
        QCOMPARE(w.port->written, QByteArrayList({Adjust, Enter}));
        QCOMPARE(w.LogLines().mid(0, 3),
                 QStringList({"> " + UTools::BytesToHexLine(Enter),
                              "ADD: " + UTools::BytesToHexLine(Enter),
                              "PORT LOST: Input/output error"}));
    }
};

QTEST_MAIN(TestLink)
#include "test_link.moc"
