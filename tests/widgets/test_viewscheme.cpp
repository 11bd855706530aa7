// The three views: their names, which one a start uses, their palettes and the night's pictures.

#include "ViewScheme.h"

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QTest>

// Checks the view functions in two ways: look-ups compare rows of input with an expected value,
// and palette tests apply a view and read back what the application then holds. ApplyView changes
// the one QApplication that the tests share, so cleanup() returns to Normal after each test
// function and each data row. WithinNight is the common measure of night colours, for the palette
// as for the pictures. The metatype declarations let TView and its optional travel as test data
// columns.
Q_DECLARE_METATYPE(TView)
Q_DECLARE_METATYPE(std::optional<TView>)

namespace
{

// The night's limits: no channel but red above this, no colour brighter than this luminance.
constexpr int NightGreenBlueLimit = 48;
constexpr double NightLuminanceLimit = 0.10;

// The pairs of a palette that are a text and the ground it stands on.
const std::pair<QPalette::ColorRole, QPalette::ColorRole> TextOnGround[] = {
    {QPalette::WindowText, QPalette::Window},
    {QPalette::Text, QPalette::Base},
    {QPalette::Text, QPalette::AlternateBase},
    {QPalette::ButtonText, QPalette::Button},
    {QPalette::HighlightedText, QPalette::Highlight},
    {QPalette::ToolTipText, QPalette::ToolTipBase},
};

// Red has no channel limit of its own, so the luminance limit alone holds a strong red down. Both
// limits are inclusive: a green of 48 can pass, 49 fails whatever the luminance.
bool WithinNight(const QColor& colour)
{
    return colour.green() <= NightGreenBlueLimit && colour.blue() <= NightGreenBlueLimit &&
           RelativeLuminance(colour) <= NightLuminanceLimit;
}

} // namespace

class TestViewScheme : public QObject
{
    Q_OBJECT

private slots:
    // Each test leaves the system's look as it found it.
    void cleanup() { ApplyView(TView::Normal); }

    // An empty optional stands for "no view". Names match in any case but are not trimmed: "NiGHT"
    // is a view, "night " with its blank is none.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<TView>>("view");
        QTest::newRow("normal") << "normal" << std::optional(TView::Normal);
        QTest::newRow("dark") << "dark" << std::optional(TView::Dark);
        QTest::newRow("night") << "night" << std::optional(TView::Night);
        QTest::newRow("any case") << "NiGHT" << std::optional(TView::Night);
        QTest::newRow("unknown") << "dim" << std::optional<TView>();
        QTest::newRow("empty") << "" << std::optional<TView>();
        QTest::newRow("with a blank") << "night " << std::optional<TView>();
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(std::optional<TView>, view);
        QCOMPARE(ViewNamed(name), view);
        // The way back: the name of a view must lead to the same view again. Rows without a view
        // skip this, as there is nothing to dereference.
        if (view)
            QCOMPARE(ViewNamed(ViewName(*view)), view);
    }

    // The order of choice is command line, kept value, desktop. In the rows with "beats" the
    // weaker source asks for another view, so following the wrong one fails the row. "purple"
    // names no view, so the dark desktop decides as if nothing had been kept.
    void startView_data()
    {
        QTest::addColumn<std::optional<TView>>("commandLine");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("desktopDark");
        QTest::addColumn<TView>("expected");
        QTest::newRow("first start, light desktop")
            << std::optional<TView>() << "" << false << TView::Normal;
        QTest::newRow("first start, dark desktop")
            << std::optional<TView>() << "" << true << TView::Dark;
        QTest::newRow("kept choice beats the desktop")
            << std::optional<TView>() << "normal" << true << TView::Normal;
        QTest::newRow("kept night") << std::optional<TView>() << "night" << false << TView::Night;
        QTest::newRow("kept value names no view")
            << std::optional<TView>() << "purple" << true << TView::Dark;
        QTest::newRow("command line beats the kept choice")
            << std::optional(TView::Night) << "dark" << false << TView::Night;
        QTest::newRow("command line beats the desktop")
            << std::optional(TView::Normal) << "" << true << TView::Normal;
    }
    void startView()
    {
        QFETCH(std::optional<TView>, commandLine);
        QFETCH(QString, kept);
        QFETCH(bool, desktopDark);
        QFETCH(TView, expected);
        QCOMPARE(StartView(commandLine, kept, desktopDark), expected);
    }

    void paletteIsDark_data()
    {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light desktop") << QColor(239, 239, 239) << QColor(Qt::black) << false;
        QTest::newRow("dark desktop") << QColor(53, 53, 53) << QColor(Qt::white) << true;
        // The window's grey lies in the middle of the range and says little by itself; with text
        // at 20 on a ground of 128 the palette must count as light.
        QTest::newRow("mid grey, dark text")
            << QColor(128, 128, 128) << QColor(20, 20, 20) << false;
    }
    void paletteIsDark()
    {
        QFETCH(QColor, window);
        QFETCH(QColor, text);
        QFETCH(bool, dark);
        // setColor() without a group sets all three colour groups, so the result does not depend
        // on which group is read.
        QPalette palette;
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::WindowText, text);
        QCOMPARE(PaletteIsDark(palette), dark);
    }

    // Every text of the dark view reads at 4.5 : 1 at least on its ground, disabled text too.
    void darkPaletteReads()
    {
        ApplyView(TView::Dark);
        const QPalette palette = QApplication::palette();
        for (const QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            for (const auto& [text, ground] : TextOnGround) {
                const double ratio =
                    ContrastRatio(palette.color(group, text), palette.color(group, ground));
                // A failure ends the test at the first bad pair, so the message carries the group,
                // the role and the ratio reached.
                QVERIFY2(
                    ratio >= 4.5,
                    qPrintable(
                        QStringLiteral("group %1, role %2: %3").arg(group).arg(text).arg(ratio)));
            }
        }
        // The applied palette must also count as dark for the function that paletteIsDark() tests
        // with made-up colours.
        QVERIFY(PaletteIsDark(palette));
    }

    // At night every colour of the palette keeps the limits, in every group; Normal brings the
    // system's style and palette back, with hints in empty fields that read at 4.5 : 1.
    void nightPaletteKeepsLimits()
    {
        // Taken before the night is applied, as the reference for the way back to Normal.
        const QPalette system = QApplication::palette();
        // The name is kept, not the pointer: QApplication deletes a style when another one
        // replaces it.
        const QString systemStyle = QApplication::style()->name();
        ApplyView(TView::Night);
        QCOMPARE(AppliedView(), TView::Night);
        const QPalette palette = QApplication::palette();
        for (const QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            for (int role = 0; role < QPalette::NColorRoles; ++role) {
                // NoRole lies inside the counted range but stands for no colour, so it has no
                // limit to keep.
                if (role == QPalette::NoRole)
                    continue;
                const QColor colour = palette.color(group, QPalette::ColorRole(role));
                QVERIFY2(WithinNight(colour), qPrintable(QStringLiteral("group %1, role %2: %3")
                                                             .arg(group)
                                                             .arg(role)
                                                             .arg(colour.name())));
            }
        }
        ApplyView(TView::Normal);
        QCOMPARE(AppliedView(), TView::Normal);
        const QPalette normal = QApplication::palette();
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            // PlaceholderText is left out because Normal may change it to make hints readable; its
            // contrast is checked below instead. color() without a group reads the palette's
            // current group, so this comparison covers that group only.
            if (role != QPalette::PlaceholderText && role != QPalette::NoRole)
                QCOMPARE(normal.color(QPalette::ColorRole(role)),
                         system.color(QPalette::ColorRole(role)));
        }
        QVERIFY(ContrastRatio(normal.color(QPalette::PlaceholderText),
                              normal.color(QPalette::Base)) >= 4.5);
        QCOMPARE(QApplication::style()->name(), systemStyle);
    }

    // "visible" means that some red is left. Blue and lime have no red of their own, so merely
    // dropping green and blue would turn them black; their brightness has to move into the red
    // channel. Black has none to move and stays black.
    void nightPicture_data()
    {
        QTest::addColumn<QColor>("pixel");
        QTest::addColumn<bool>("visible");
        QTest::newRow("white") << QColor(Qt::white) << true;
        QTest::newRow("bright red") << QColor(Qt::red) << true;
        QTest::newRow("lime") << QColor(Qt::green) << true;
        QTest::newRow("blue") << QColor(Qt::blue) << true;
        QTest::newRow("half transparent yellow") << QColor(255, 255, 0, 128) << true;
        QTest::newRow("black") << QColor(Qt::black) << false;
    }
    void nightPicture()
    {
        QFETCH(QColor, pixel);
        QFETCH(bool, visible);
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(pixel);
        const QImage night = NightPicture(QPixmap::fromImage(image)).toImage();
        QCOMPARE(night.size(), image.size());
        // The picture is filled with one colour, so a single pixel speaks for all 16.
        const QColor shown = night.pixelColor(2, 2);
        QVERIFY2(WithinNight(shown), qPrintable(shown.name()));
        // Transparency must come through unchanged: the yellow with alpha 128 keeps 128, only its
        // colour turns to night.
        QCOMPARE(shown.alpha(), pixel.alpha());
        QCOMPARE(shown.red() > 0, visible);
    }
};

// Palettes, styles and pixmaps need a running QApplication, which this main creates.
QTEST_MAIN(TestViewScheme)
#include "test_viewscheme.moc"
