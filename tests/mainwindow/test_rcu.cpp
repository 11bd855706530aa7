// The "RCU" page: the frames each button queues, "Action to all" over the range, the limits on
// the addressed projector, the accelerators and the repeating buttons.

#include "ConfigHome.h"
#include "FakePortWindow.h"
#include "RadioGroup.h"
#include "RepeatButton.h"
#include "TabOrder.h"
#include "UBarco.h"
#include "UTools.h"

#include <array>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace
{

using Command = std::array<int, 6>; // Addr, Cmd, Dat1..Dat4
using Commands = QList<Command>;

// Every frame handed to the send queue, oldest first, as bytes.
QByteArrayList QueuedFrames(const FakePortWindow& w)
{
    QByteArrayList frames;
    // The log shows its newest line first, so walking it from the end gives the frames in the
    // order they were queued.
    const QStringList lines = w.LogLines();
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        // A queued frame is logged as "ADD: " and its hex bytes, and mid(5) cuts off just that
        // five-character prefix. Lines with another prefix are passed over, so what later becomes
        // of a frame on the port does not change the result.
        if (it->startsWith(QStringLiteral("ADD: ")))
            frames.append(UTools::HexLineToBytes(it->mid(5)));
    }
    return frames;
}

// Builds the expected bytes with UBarco::BuildCommand, so the rows below need to list only
// address, command and data. The comparisons therefore tell which command a button chose, not
// whether BuildCommand frames it rightly.
QByteArrayList Frames(const Commands& commands)
{
    QByteArrayList frames;
    for (const Command& c : commands)
        frames.append(UBarco::BuildCommand(c[0], c[1], c[2], c[3], c[4], c[5]));
    return frames;
}

// The page's buttons by their names.
QAbstractButton* Control(TFormMain& form, const QString& name)
{
    // Built anew at each call, because the pointers belong to the window passed in and each case
    // makes its own window.
    const QHash<QString, QAbstractButton*> controls = {
        {"ButtonPauseOn", form.ButtonPauseOn},
        {"ButtonPauseOff", form.ButtonPauseOff},
        {"ButtonTextOn", form.ButtonTextOn},
        {"ButtonTextOff", form.ButtonTextOff},
        {"ButtonPauseOnAll", form.ButtonPauseOnAll},
        {"ButtonPauseOffAll", form.ButtonPauseOffAll},
        {"ButtonTextOnAll", form.ButtonTextOnAll},
        {"ButtonTextOffAll", form.ButtonTextOffAll},
        {"SpeedButtonAdjust", form.SpeedButtonAdjust},
        {"SpeedButtonEnter", form.SpeedButtonEnter},
        {"SpeedButtonExit", form.SpeedButtonExit},
        {"SpeedButtonText", form.SpeedButtonText},
        {"SpeedButtonStandby", form.SpeedButtonStandby},
        {"ButtonUp", form.ButtonUp},
        {"ButtonDown", form.ButtonDown},
        {"ButtonRight", form.ButtonRight},
        {"ButtonLeft", form.ButtonLeft},
        {"ButtonBrightnessUp", form.ButtonBrightnessUp},
        {"ButtonBrightnessDown", form.ButtonBrightnessDown},
        {"ButtonContrastUp", form.ButtonContrastUp},
        {"ButtonContrastDown", form.ButtonContrastDown},
        {"ButtonRedGainDown", form.ButtonRedGainDown},
        {"ButtonRedGainUp", form.ButtonRedGainUp},
        {"ButtonRedCutOffDown", form.ButtonRedCutOffDown},
        {"ButtonRedCutOffUp", form.ButtonRedCutOffUp},
        {"ButtonGreenGainDown", form.ButtonGreenGainDown},
        {"ButtonGreenGainUp", form.ButtonGreenGainUp},
        {"ButtonGreenCutOffDown", form.ButtonGreenCutOffDown},
        {"ButtonGreenCutOffUp", form.ButtonGreenCutOffUp},
        {"ButtonBlueGainDown", form.ButtonBlueGainDown},
        {"ButtonBlueGainUp", form.ButtonBlueGainUp},
        {"ButtonBlueCutOffDown", form.ButtonBlueCutOffDown},
        {"ButtonBlueCutOffUp", form.ButtonBlueCutOffUp},
        {"ButtonReadColorset", form.ButtonReadColorset},
    };
    // The digit buttons sit in an array rather than under names of their own. The last character
    // of the name is the index: "SpeedButtonDigit7" gives element 7.
    if (name.startsWith(QStringLiteral("SpeedButtonDigit")))
        return form.SpeedButtonDigit[name.back().digitValue()];
    // A name that is not in the table gives a null pointer, and the cases click the result without
    // a check. A button added to the rows must therefore be added to the table too.
    return controls.value(name);
}

QStringList SingleProjectorButtons()
{
    // The buttons that act on the current projector. The four "All" buttons are left out because
    // they follow the range instead, and would queue frames even while the current projector is 0.
    QStringList names = {"ButtonPauseOn",        "ButtonPauseOff",
                         "ButtonTextOn",         "ButtonTextOff",
                         "SpeedButtonAdjust",    "SpeedButtonEnter",
                         "SpeedButtonExit",      "SpeedButtonText",
                         "SpeedButtonStandby",   "ButtonUp",
                         "ButtonDown",           "ButtonRight",
                         "ButtonLeft",           "ButtonBrightnessUp",
                         "ButtonBrightnessDown", "ButtonContrastUp",
                         "ButtonContrastDown",   "ButtonRedGainDown",
                         "ButtonRedGainUp",      "ButtonRedCutOffDown",
                         "ButtonRedCutOffUp",    "ButtonGreenGainDown",
                         "ButtonGreenGainUp",    "ButtonGreenCutOffDown",
                         "ButtonGreenCutOffUp",  "ButtonBlueGainDown",
                         "ButtonBlueGainUp",     "ButtonBlueCutOffDown",
                         "ButtonBlueCutOffUp",   "ButtonReadColorset"};
    // These names must keep the digit as their last character, since Control reads the index from
    // there.
    for (int n = 0; n <= 9; ++n)
        names.append(QStringLiteral("SpeedButtonDigit%1").arg(n));
    return names;
}

void SetRange(FakePortWindow& w, int first, int last)
{
    // The two bounds are handed on as given, without sorting or clipping, because the cases need
    // ranges such as 6 to 2 and -3 to 2 to reach the window.
    w.form.SetFirstProjector(first);
    w.form.SetLastProjector(last);
}

// A window that is shown and active, so that keyboard accelerators reach it.
void ShowRcuPage(FakePortWindow& w)
{
    // A failed check marks the running case as failed but returns from this helper only, so the
    // case itself goes on.
    QVERIFY(ShowPage(w.form, w.form.TabSheet2));
}

} // namespace

// Each case drives the window as an operator would, by clicks or keys, and then reads the queued
// frames back from the traffic log. Comparing whole lists means that a surplus frame or a changed
// order fails just as a missing frame does.
class TestRcu : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;

private slots:
    // Each case starts from a first start's settings: the window writes each choice at once.
    void init() { ProgramSettings()->clear(); }

    void framesOfEachButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<Commands>("expected");
        // Must equal the number that framesOfEachButton sets as current projector, since it is the
        // address in each expected frame.
        const int p = 5; // the current projector

        // The four switch buttons share one command and differ in Dat1 and Dat4: ButtonPauseOn
        // gives 1 and 1, ButtonTextOff gives 6 and 0.
        QTest::newRow("Beamoff") << "ButtonPauseOn" << Commands{{p, 0x51, 1, 0, 0, 1}};
        QTest::newRow("On") << "ButtonPauseOff" << Commands{{p, 0x51, 1, 0, 0, 0}};
        QTest::newRow("Text on") << "ButtonTextOn" << Commands{{p, 0x51, 6, 0, 0, 1}};
        QTest::newRow("Text off") << "ButtonTextOff" << Commands{{p, 0x51, 6, 0, 0, 0}};
        QTest::newRow("Adjust") << "SpeedButtonAdjust" << Commands{{p, 0x09, 0, 0, 0, 0}};
        QTest::newRow("Enter") << "SpeedButtonEnter" << Commands{{p, 0x07, 0, 0, 0, 0}};
        QTest::newRow("Exit") << "SpeedButtonExit" << Commands{{p, 0x08, 0, 0, 0, 0}};
        QTest::newRow("Text") << "SpeedButtonText" << Commands{{p, 0x0D, 0, 0, 0, 0}};
        QTest::newRow("Standby") << "SpeedButtonStandby" << Commands{{p, 0x0E, 0, 0, 0, 0}};
        // The command of a digit is 0x10 plus the digit, so 7 must queue 0x17.
        for (int n = 0; n <= 9; ++n) {
            QTest::addRow("digit %d", n) << QStringLiteral("SpeedButtonDigit%1").arg(n)
                                         << Commands{{p, 0x10 + n, 0, 0, 0, 0}};
        }
        QTest::newRow("up") << "ButtonUp" << Commands{{p, 0x21, 0, 0, 0, 0}};
        QTest::newRow("down") << "ButtonDown" << Commands{{p, 0x22, 0, 0, 0, 0}};
        QTest::newRow("right") << "ButtonRight" << Commands{{p, 0x23, 0, 0, 0, 0}};
        QTest::newRow("left") << "ButtonLeft" << Commands{{p, 0x24, 0, 0, 0, 0}};
        QTest::newRow("brightness +") << "ButtonBrightnessUp" << Commands{{p, 0x2A, 0, 0, 0, 0}};
        QTest::newRow("brightness -") << "ButtonBrightnessDown" << Commands{{p, 0x2B, 0, 0, 0, 0}};
        QTest::newRow("contrast +") << "ButtonContrastUp" << Commands{{p, 0x28, 0, 0, 0, 0}};
        QTest::newRow("contrast -") << "ButtonContrastDown" << Commands{{p, 0x29, 0, 0, 0, 0}};

        // The value ids follow no regular step: red has 0x39 and 0x3B, green 0x3D and 0x3E, blue
        // 0x3A and 0x3C. They are therefore written out rather than computed.
        const struct {
            const char* row;
            int valueId;
        } rows[] = {{"RedGain", 0x39},     {"RedCutOff", 0x3B}, {"GreenGain", 0x3D},
                    {"GreenCutOff", 0x3E}, {"BlueGain", 0x3A},  {"BlueCutOff", 0x3C}};
        for (const auto& row : rows) {
            // One click queues two frames, in this order: the step, then a read of the same value
            // id, so that the value read is the one after the step.
            QTest::addRow("%s +", row.row)
                << QStringLiteral("Button%1Up").arg(row.row)
                << Commands{{p, 0x79, row.valueId, 0, 0x01, 0}, {p, 0x7A, row.valueId, 0, 0, 0}};
            // The step down differs from the step up in Dat3 alone, where 0xFF is -1 as a signed
            // byte.
            QTest::addRow("%s -", row.row)
                << QStringLiteral("Button%1Down").arg(row.row)
                << Commands{{p, 0x79, row.valueId, 0, 0xFF, 0}, {p, 0x7A, row.valueId, 0, 0, 0}};
        }
        // A single click queues six reads, one for each value id, in the same order as the colour
        // rows above.
        QTest::newRow("Read Values")
            << "ButtonReadColorset" << Commands{{p, 0x7A, 0x39, 0, 0, 0}, {p, 0x7A, 0x3B, 0, 0, 0},
                                                {p, 0x7A, 0x3D, 0, 0, 0}, {p, 0x7A, 0x3E, 0, 0, 0},
                                                {p, 0x7A, 0x3A, 0, 0, 0}, {p, 0x7A, 0x3C, 0, 0, 0}};
    }
    void framesOfEachButton()
    {
        QFETCH(QString, button);
        QFETCH(Commands, expected);
        // A new window for each row starts with an empty log, so the frames found come from this
        // one click.
        FakePortWindow w;
        w.form.SetCurrentProjector(5);

        Control(w.form, button)->click();

        QCOMPARE(QueuedFrames(w), Frames(expected));
    }

    void nothingQueuedOutsideTheAddresses_data()
    {
        QTest::addColumn<int>("current");
        // Projector 16 still gets a frame in actionToAll, so 0 and 17 are the nearest numbers on
        // either side of the valid addresses 1 to 16.
        QTest::newRow("projector 0") << 0;
        QTest::newRow("projector 17") << 17;
        QTest::newRow("projector -1") << -1;
    }
    void nothingQueuedOutsideTheAddresses()
    {
        QFETCH(int, current);
        FakePortWindow w;
        w.form.SetCurrentProjector(current);

        // One window serves for the whole list: as no click may queue anything, the clicks cannot
        // disturb each other, and a single button that does queue a frame fails the case.
        for (const QString& name : SingleProjectorButtons())
            Control(w.form, name)->click();

        QCOMPARE(QueuedFrames(w), QByteArrayList());
        // Stricter than the line before: a click that is refused must leave no line of another
        // kind in the traffic log either.
        QCOMPARE(w.LogLines(), QStringList());
    }

    void actionToAll_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("current");
        QTest::addColumn<Commands>("expected");

        // The current projector 4 lies in the range and must get its frame once, in its place
        // between 3 and 5.
        QTest::newRow("range 3..5 around the current projector")
            << "ButtonPauseOnAll" << 3 << 5 << 4
            << Commands{{3, 0x51, 1, 0, 0, 1}, {4, 0x51, 1, 0, 0, 1}, {5, 0x51, 1, 0, 0, 1}};
        // Projector 9 is current but outside 1 to 6, so it must get no frame.
        QTest::newRow("current projector outside the range")
            << "ButtonTextOffAll" << 1 << 6 << 9
            << Commands{{1, 0x51, 6, 0, 0, 0}, {2, 0x51, 6, 0, 0, 0}, {3, 0x51, 6, 0, 0, 0},
                        {4, 0x51, 6, 0, 0, 0}, {5, 0x51, 6, 0, 0, 0}, {6, 0x51, 6, 0, 0, 0}};
        // With the first projector above the last, nothing may be queued, and the bounds must not
        // be swapped into 2 to 6.
        QTest::newRow("empty range") << "ButtonPauseOffAll" << 6 << 2 << 4 << Commands{};
        // A current projector of 0 stops the single buttons, but must not stop an action that
        // takes its addresses from the range.
        QTest::newRow("current projector 0")
            << "ButtonTextOnAll" << 16 << 16 << 0 << Commands{{16, 0x51, 6, 0, 0, 1}};
        // The range is cut to the valid addresses: -3 to 0 give no frame, 1 and 2 give one each.
        QTest::newRow("range reaching beyond the addresses")
            << "ButtonPauseOffAll" << -3 << 2 << 1
            << Commands{{1, 0x51, 1, 0, 0, 0}, {2, 0x51, 1, 0, 0, 0}};
    }
    void actionToAll()
    {
        QFETCH(QString, button);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, current);
        QFETCH(Commands, expected);
        FakePortWindow w;
        SetRange(w, first, last);
        w.form.SetCurrentProjector(current);
        // Read after the current projector is set, so that it holds whatever the group shows for
        // that number, 0 included. The case asks only that the action leaves it as it was.
        const int chosenBefore = w.form.RadioGroupProjector->ItemIndex();

        Control(w.form, button)->click();

        QCOMPARE(QueuedFrames(w), Frames(expected));
        // Going through the range must not leave the window on another projector, for instance on
        // the last one addressed.
        QCOMPARE(w.form.CurrentProjector, current);
        QCOMPARE(w.form.RadioGroupProjector->ItemIndex(), chosenBefore);
    }

    void valueLabelsStartEmpty()
    {
        FakePortWindow w;
        for (QLabel* label :
             {w.form.LabelRedGain, w.form.LabelRedCutOff, w.form.LabelGreenGain,
              w.form.LabelGreenCutOff, w.form.LabelBlueGain, w.form.LabelBlueCutOff}) {
            QCOMPARE(label->text(), QStringLiteral("---"));
            const QFontMetrics metrics(label->font());
            // A narrow and a wide character of equal width show that the font has a fixed pitch,
            // so values with the same number of characters take the same room.
            QCOMPARE(metrics.horizontalAdvance(QChar('1')), metrics.horizontalAdvance(QChar('W')));
        }
    }

    void accelerators_data()
    {
        // Key and modifiers travel as plain integers, which QtTest can store without a registered
        // type, and are cast back for keyClick.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("onTabs"); // the focus on the page tabs rather than on the page

        QTest::newRow("Alt+M: arrow down")
            << int(Qt::Key_M) << int(Qt::AltModifier) << 0x22 << false;
        QTest::newRow("Alt+3") << int(Qt::Key_3) << int(Qt::AltModifier) << 0x13 << false;
        QTest::newRow("Alt+0") << int(Qt::Key_0) << int(Qt::AltModifier) << 0x10 << false;
        QTest::newRow("7 alone") << int(Qt::Key_7) << int(Qt::NoModifier) << 0x17 << false;
        QTest::newRow("M alone") << int(Qt::Key_M) << int(Qt::NoModifier) << 0x22 << false;
        QTest::newRow("7 alone on the tabs")
            << int(Qt::Key_7) << int(Qt::NoModifier) << 0x17 << true;
        QTest::newRow("M alone on the tabs")
            << int(Qt::Key_M) << int(Qt::NoModifier) << 0x22 << true;
        QTest::newRow("Alt+4 on the tabs")
            << int(Qt::Key_4) << int(Qt::AltModifier) << 0x14 << true;
    }
    void accelerators()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, command);
        QFETCH(bool, onTabs);
        FakePortWindow w;
        w.form.SetCurrentProjector(2);
        ShowRcuPage(w);
        // The focus is set explicitly because keys without Alt go to the focused widget first, and
        // the tab bar could take them for itself.
        if (onTabs)
            w.form.PageControl1->tabBar()->setFocus();
        else
            w.form.ButtonPauseOn->setFocus();

        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                        Qt::KeyboardModifiers(modifiers));

        const QByteArrayList expected = Frames({{2, command, 0, 0, 0, 0}});
        // Polled for up to 2 s, because the frame is queued only when the accelerator's delayed
        // click arrives, and a comparison made at once could find the log still empty.
        QTRY_COMPARE_WITH_TIMEOUT(QueuedFrames(w), expected, 2000);
    }

    void acceleratorsRestOnOtherPages()
    {
        FakePortWindow w;
        // The page is shown first and then left, so the case also covers accelerators that were
        // active before and must stop working with the change of page.
        ShowRcuPage(w);
        w.form.PageControl1->setCurrentWidget(w.form.TabSheet1);
        w.form.ComboBoxComPort->setFocus();

        QTest::keyClick(&w.form, Qt::Key_M, Qt::AltModifier);
        QTest::keyClick(&w.form, Qt::Key_5, Qt::AltModifier);
        // The second half repeats the test with bare keys on the tab bar, the place from which
        // they do work while the RCU page is open.
        w.form.PageControl1->tabBar()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_M);

        // An accelerator that acts presses its button at once and clicks it a moment later.
        QVERIFY(!w.form.ButtonDown->isDown());
        // An empty queue alone would prove little here, since a click could still be pending. A
        // button that is not down shows that none is on its way, and spares the case a wait.
        QVERIFY(!w.form.SpeedButtonDigit[5]->isDown());
        QCOMPARE(QueuedFrames(w), QByteArrayList());
    }

    // Tab takes the buttons of one group before those of the next: from "Action" one Tab and
    // Space never reach "Action to all", which acts on every projector.
    void tabGoesThroughOneGroupAfterTheOther()
    {
        FakePortWindow w;
        QVERIFY(ShowPage(w.form, w.form.TabSheet2));
        // The cycle begins with the widget that follows the one given, so its first entry is where
        // a single Tab leads.
        const QList<QWidget*> cycle = TabCycle(w.form.ButtonPauseOn);
        QVERIFY(!cycle.isEmpty());
        QCOMPARE(cycle.first(), w.form.ButtonPauseOff);
        QList<TGroupBox*> groupsLeft; // each group once, as Tab leaves it
        for (QWidget* widget : cycle) {
            // Null for a widget that does not sit directly in a group box.
            auto* group = qobject_cast<TGroupBox*>(widget->parentWidget());
            // Further widgets of the group that Tab is already in add nothing, so a run of
            // neighbours counts as one visit.
            if (group && !groupsLeft.isEmpty() && groupsLeft.last() == group)
                continue;
            // Widgets outside the groups may turn up more than once, so null is not checked. It is
            // still recorded below: a group, a loose widget and the same group again count as
            // coming back.
            if (group)
                QVERIFY2(!groupsLeft.contains(group),
                         qPrintable("Tab comes back to " + group->title()));
            groupsLeft.append(group);
        }
        QVERIFY(cycle.indexOf(w.form.ButtonTextOff) < cycle.indexOf(w.form.ButtonPauseOnAll));

        // The same rule tried with real key presses: Tab must move the focus to ButtonPauseOff,
        // and Space must click it.
        QTest::keyClick(w.form.ButtonPauseOn, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // This case chooses no projector, so the expected address is read from the window rather
        // than assumed.
        const int p = w.form.CurrentProjector;
        QCOMPARE(QueuedFrames(w), QByteArrayList{UBarco::BuildSwitch(
                                      p, UBarco::SwitchFunction::Pause, UBarco::SwitchState::Off)});
    }

    void heldColourButtonQueuesStepAndReadPerClick()
    {
        FakePortWindow w;
        w.form.SetCurrentProjector(1);
        TRepeatButton* button = w.form.ButtonGreenCutOffUp;
        QVERIFY(button->RepeatedClick());
        QTest::mousePress(button, Qt::LeftButton);
        // The ticks are called directly, so the case need not hold the button for the real repeat
        // time.
        button->RepeatTick();
        button->RepeatTick();
        QTest::mouseRelease(button, Qt::LeftButton);

        // Two ticks and the press with its release make three clicks, hence six frames. Each step
        // must be followed by its own read, not three steps by three reads.
        const Commands oneClick = {{1, 0x79, 0x3E, 0, 0x01, 0}, {1, 0x7A, 0x3E, 0, 0, 0}};
        QCOMPARE(QueuedFrames(w), Frames(oneClick + oneClick + oneClick));
    }
};

// Supplies main with the QApplication that widgets need. The moc file is included after it because
// a class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_MAIN(TestRcu)
#include "test_rcu.moc"
