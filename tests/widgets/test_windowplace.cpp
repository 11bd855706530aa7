// Where the window opens again on the screens there are now.

#include "WindowPlace.h"

#include <QTest>

using Screens = QList<QRect>;

// Feeds PlaceWindow a kept rectangle, the screens and the least size, and compares the whole
// resulting rectangle. The first screen in the list is the primary, the fallback when no screen
// holds the kept place. The expected values show the order of the rules: the size is cut to the
// screen, then raised to the least size, and a place that does not fit is centred.
class TestWindowPlace : public QObject
{
    Q_OBJECT

private slots:
    void place_data()
    {
        const QSize minimum(800, 600);
        const QRect wide(0, 0, 1920, 1040);     // primary, less its task bar
        const QRect right(1920, 0, 1280, 1024); // a second monitor on its right
        const QRect small(0, 0, 1024, 740);     // a small screen
        QTest::addColumn<QRect>("kept");
        QTest::addColumn<Screens>("screens");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("expected");
        // Centred on the primary: (1920 - 800) / 2 = 560 and (1040 - 600) / 2 = 220.
        QTest::newRow("nothing kept: centred at the least size")
            << QRect() << Screens{wide, right} << minimum << QRect(560, 220, 800, 600);
        QTest::newRow("kept place on the screen")
            << QRect(100, 80, 1200, 900) << Screens{wide} << minimum << QRect(100, 80, 1200, 900);
        QTest::newRow("kept place on the second monitor")
            << QRect(2000, 100, 900, 700) << Screens{wide, right} << minimum
            << QRect(2000, 100, 900, 700);
        QTest::newRow("second monitor no longer attached: centred on the primary")
            << QRect(2000, 100, 900, 700) << Screens{wide} << minimum << QRect(510, 170, 900, 700);
        QTest::newRow("partly beyond the right edge: centred on its screen")
            << QRect(1500, 100, 900, 700) << Screens{wide} << minimum << QRect(510, 170, 900, 700);
        // Only 120 of the 900 columns lie on the first screen, so the second one counts: 1920 +
        // (1280 - 900) / 2 = 2110.
        QTest::newRow("mostly on the second monitor: centred there")
            << QRect(1800, 100, 900, 700) << Screens{wide, right} << minimum
            << QRect(2110, 162, 900, 700);
        QTest::newRow("larger than the screen now: the screen's size")
            << QRect(0, 0, 1900, 1000) << Screens{small} << minimum << QRect(0, 0, 1024, 740);
        QTest::newRow("a screen below the least size: never smaller, top left on the screen")
            << QRect(0, 0, 900, 700) << Screens{QRect(0, 0, 640, 480)} << minimum
            << QRect(0, 0, 800, 600);
        // The height 700 is cut to 500, then raised to 600. Centring would give y = -50, so the
        // top edge stays at 0; x is 1920 + (1024 - 900) / 2 = 1982.
        QTest::newRow("a second screen below the least size")
            << QRect(2000, 100, 900, 700) << Screens{wide, QRect(1920, 0, 1024, 500)} << minimum
            << QRect(1982, 0, 900, 600);
        QTest::newRow("kept smaller than the least size: the least size")
            << QRect(50, 50, 400, 300) << Screens{wide} << minimum << QRect(50, 50, 800, 600);
        QTest::newRow("above the top of the screen: centred")
            << QRect(100, -200, 800, 600) << Screens{wide} << minimum << QRect(560, 220, 800, 600);
    }
    void place()
    {
        QFETCH(QRect, kept);
        QFETCH(Screens, screens);
        QFETCH(QSize, minimum);
        QFETCH(QRect, expected);
        QCOMPARE(PlaceWindow(kept, screens, minimum), expected);
    }
};

// PlaceWindow works on plain rectangles, so no application object is needed.
QTEST_APPLESS_MAIN(TestWindowPlace)
#include "test_windowplace.moc"
