// The line as the window shows it and drives it: the counters, the error flag and its check box,
// the send queue, the port chosen and the traffic log, on a fake port.

#include "BrowseEdit.h"
#include "ConfigHome.h"
#include "FakePortWindow.h"
#include "KeyFrames.h"
#include "UBarco.h"
#include "UTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace
{

using namespace KeyFrames;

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

    // Why the port did not open is logged the first time and whenever the reason changes, also
    // after the port was open for a while; during a block program the block logs get it too.
    void whyThePortDidNotOpen()
    {
        FakePortWindow w;
        w.port->openSucceeds = false;
        // Queues one frame under the given failure and returns every "PORT: " line logged so far,
        // newest first. The results are cumulative, so an unchanged list means that the attempt
        // logged no new reason.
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
        // Three frames were dropped though only two reasons were logged: leaving out a repeated
        // reason does not hide the dropped frame.
        QCOMPARE(w.LogLines().count(">* " + AdjustLine), 3);

        w.port->openSucceeds = true;
        // A successful opening makes the program forget the last reason. That is why the same "No
        // such file or directory" is logged again further down.
        w.form.Line->QueueFrame(Adjust); // opens
        w.port->PullOut("gone");
        w.port->openSucceeds = false;
        const QTemporaryDir blocks; // a read run needs a directory
        w.form.EditBlockDir->SetPath(blocks.path());
        w.form.ButtonReadAllClick();
        // The frame sent before the port was lost still blocks the queue. Without these ticks the
        // next attempt would only wait and would not try to open the port.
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
    // The first frame opens port 1, and its acknowledgement must arrive before the choice changes;
    // otherwise Enter would wait in the queue instead of showing which port is used.
    void portFollowsTheChoice()
    {
        QFETCH(int, laterChoice);
        QFETCH(QString, closing);
        FakePortWindow w;
        w.form.Line->QueueFrame(Adjust);
        w.port->Receive(AckByte);
        // Set through the combo box, as the user would do it. Setting the index it already has
        // makes Qt emit no change, so in that row the port stays open and "< ACK" remains the
        // newest line.
        w.form.ComboBoxComPort->setCurrentIndex(laterChoice);
        QCOMPARE(w.port->IsOpen(), closing.isEmpty());
        QCOMPARE(w.LogLines().first(), closing.isEmpty() ? "< ACK" : closing);
        w.form.Line->QueueFrame(Enter);

        QCOMPARE(w.port->written,
                 laterChoice ? QByteArrayList({Adjust, Enter}) : QByteArrayList({Adjust}));
        // A port is selected only when it has to be opened: choice 2 adds a second selection,
        // while keeping port 1 or choosing none adds nothing.
        QCOMPARE(w.port->selectedPorts, laterChoice == 2 ? QList<int>({1, 2}) : QList<int>({1}));
        QCOMPARE(w.port->OpenPortNumber(), laterChoice);
        if (!laterChoice)
            QCOMPARE(w.LogLines().first(), ">* " + UTools::BytesToHexLine(Enter));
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
};

// Supplies main() with an application object, which the widgets need. The class is declared in a
// .cpp file, so its generated meta-object code has to be included after it.
QTEST_MAIN(TestLink)
#include "test_link.moc"
