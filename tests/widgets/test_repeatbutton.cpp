// The repeating push button: one click per short press, repeats while held over the button, none
// while the pointer is away.

#include "RepeatButton.h"
#include "ViewScheme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace
{

// A shown button of 25 x 25 with a place outside it under the same parent.
struct Fixture {
    QWidget parent;
    TRepeatButton* button = new TRepeatButton(QStringLiteral("+"), &parent);
    QSignalSpy clicks{button, &TRepeatButton::clicked};
    const QPoint inside{12, 12};
    const QPoint outside{60, 60};

    Fixture()
    {
        parent.resize(100, 100);
        button->setGeometry(0, 0, 25, 25);
        button->SetRepeatedClick(true);
        parent.show();
    }
    void Press() { QTest::mousePress(button, Qt::LeftButton, {}, inside); }
    void Release(QPoint at) { QTest::mouseRelease(button, Qt::LeftButton, {}, at); }
    void MoveTo(QPoint at)
    {
        QMouseEvent move(QEvent::MouseMove, at, button->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &move);
    }
    void DoubleClick()
    {
        QMouseEvent dbl(QEvent::MouseButtonDblClick, inside, button->mapToGlobal(inside),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &dbl);
    }
    int Interval() const { return button->RepeatTimer()->interval(); }
    bool Running() const { return button->RepeatTimer()->isActive(); }
};

} // namespace

class TestRepeatButton : public QObject
{
    Q_OBJECT

private slots:
    // The caption reads on every face colour of the colour setup at 4.5 : 1 at least; at night
    // the face is a dim tint of the colour, whose hue still tells the rows apart, and the
    // caption the night's text. A new view reaches a button already made.
    void faceAndCaptionInEachView_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::newRow("red") << QColor(Qt::red);
        QTest::newRow("maroon") << QColor(128, 0, 0);
        QTest::newRow("lime") << QColor(0, 255, 0);
        QTest::newRow("green") << QColor(0, 128, 0);
        QTest::newRow("aqua") << QColor(0, 255, 255);
        QTest::newRow("blue") << QColor(Qt::blue);
    }
    void faceAndCaptionInEachView()
    {
        QFETCH(QColor, colour);
        TRepeatButton button(QStringLiteral("+"));
        button.SetFaceColor(colour);
        for (const TView view : {TView::Dark, TView::Normal}) {
            ApplyView(view);
            const QPalette shown = button.palette();
            QCOMPARE(shown.color(QPalette::Button), colour);
            const double ratio =
                ContrastRatio(shown.color(QPalette::ButtonText), shown.color(QPalette::Button));
            QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
        }
        ApplyView(TView::Night);
        const QColor night = button.palette().color(QPalette::Button);
        QVERIFY2(night.green() <= 48 && night.blue() <= 48 && RelativeLuminance(night) <= 0.05,
                 qPrintable(night.name()));
        // The tint keeps which channels the colour has.
        QCOMPARE(night.red() > 0, colour.red() > 0);
        QCOMPARE(night.green() > 0, colour.green() > 0);
        QCOMPARE(night.blue() > 0, colour.blue() > 0);
        QCOMPARE(button.palette().color(QPalette::ButtonText),
                 QApplication::palette().color(QPalette::ButtonText));
        ApplyView(TView::Normal);
        QCOMPARE(button.palette().color(QPalette::Button), colour);
    }

    void shortPressClicksOnceOnRelease()
    {
        Fixture f;
        f.Press();
        QCOMPARE(f.clicks.size(), 0);
        QVERIFY(f.Running());
        QCOMPARE(f.Interval(), 500);

        f.Release(f.inside);
        QCOMPARE(f.clicks.size(), 1);
        QVERIFY(!f.Running());
    }

    void heldButtonRepeatsEvery100msAfter500ms()
    {
        Fixture f;
        f.Press();
        f.button->RepeatTick();
        QCOMPARE(f.clicks.size(), 1);
        QCOMPARE(f.Interval(), 100);
        f.button->RepeatTick();
        f.button->RepeatTick();
        QCOMPARE(f.clicks.size(), 3);

        f.Release(f.inside);
        QCOMPARE(f.clicks.size(), 4);
        QVERIFY(!f.Running());
    }

    void noRepeatWhileThePointerIsAway()
    {
        Fixture f;
        f.Press();
        f.MoveTo(f.outside);
        f.button->RepeatTick();
        QCOMPARE(f.clicks.size(), 0);
        QCOMPARE(f.Interval(), 500);
        QVERIFY(f.Running());

        f.MoveTo(f.inside);
        f.button->RepeatTick();
        QCOMPARE(f.clicks.size(), 1);
        QCOMPARE(f.Interval(), 100);

        f.MoveTo(f.outside);
        f.button->RepeatTick();
        f.Release(f.outside);
        QCOMPARE(f.clicks.size(), 1);
        QVERIFY(!f.Running());
    }

    void doubleClickIsASecondPress()
    {
        Fixture f;
        f.Press();
        f.Release(f.inside);
        f.DoubleClick();
        QVERIFY(f.Running());
        QCOMPARE(f.Interval(), 500);
        f.Release(f.inside);
        QCOMPARE(f.clicks.size(), 2);
    }

    void withoutRepeatedClickOnlyTheRelease()
    {
        Fixture f;
        f.button->SetRepeatedClick(false);
        f.Press();
        QVERIFY(!f.Running());
        f.Release(f.inside);
        QCOMPARE(f.clicks.size(), 1);
    }

    void rightButtonDoesNotRepeat()
    {
        Fixture f;
        QTest::mousePress(f.button, Qt::RightButton, {}, f.inside);
        QVERIFY(!f.Running());
        QTest::mouseRelease(f.button, Qt::RightButton, {}, f.inside);
        QCOMPARE(f.clicks.size(), 0);
    }

    // The real timer, waited on with a bound: the first repeat comes no earlier than 500 ms after
    // the press.
    void firstRepeatArrivesAfterTheDelay()
    {
        Fixture f;
        // The window of another program on the same display may become the active one during the
        // wait, and the focus that leaves the button ends its press, as it should: here the button
        // takes no focus, so that the wait measures the timer alone.
        f.button->setFocusPolicy(Qt::NoFocus);
        QElapsedTimer elapsed;
        elapsed.start();
        f.Press();
        QVERIFY(f.clicks.wait(5000));
        QVERIFY2(elapsed.elapsed() >= 490, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(f.Interval(), 100);
        f.Release(f.inside);
    }

    // The colour keys of the remote control: their faces show their colours whatever the
    // application's style (Windows' own draws the system's face otherwise).
    void theFaceShowsItsColour_data()
    {
        QTest::addColumn<QColor>("face");
        QTest::newRow("red") << QColor(Qt::red);
        QTest::newRow("dark red") << QColor(Qt::darkRed);
        QTest::newRow("green") << QColor(Qt::green);
        QTest::newRow("dark green") << QColor(Qt::darkGreen);
        QTest::newRow("blue") << QColor(Qt::blue);
    }
    void theFaceShowsItsColour()
    {
        QFETCH(QColor, face);
        QWidget parent;
        auto* button = new TRepeatButton(QStringLiteral("+"), &parent);
        button->setGeometry(0, 0, 60, 25);
        button->SetFaceColor(face);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));

        // Halfway between the left edge and the caption: the face's hue, shaded by the style,
        // clearly coloured.
        const QColor shown = button->grab().toImage().pixelColor(15, 12);
        QVERIFY2(qAbs(shown.hue() - face.hue()) <= 10 && shown.saturation() >= 96,
                 qPrintable(shown.name() + " for " + face.name()));
    }
};

QTEST_MAIN(TestRepeatButton)
#include "test_repeatbutton.moc"
