// The QR code as a phone's camera sees it on the screen: each module a square of whole pixels of
// one colour in its place, a quiet zone of four light modules all round, the code centred; dark on
// white, and at night black on the night's dim red, within the night's limits; a list of modules
// that is no square shows nothing.

#include "QrCodeView.h"
#include "ViewScheme.h"

#include <QApplication>
#include <QImage>
#include <QTest>

Q_DECLARE_METATYPE(TView)

namespace
{

// A small code of 5 x 5 modules, not symmetric, so that a row or column drawn in another's place
// shows.
const int PatternWidth = 5;
const QList<bool> Pattern{
    true,  true,  true,  false, true,  //
    true,  false, false, false, false, //
    true,  false, true,  true,  false, //
    false, false, true,  false, false, //
    true,  true,  false, false, true,
};

QImage Drawn(TQrCodeView& view)
{
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestQrCodeView : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { ApplyView(TView::Normal); }

    void modulesInTheirPlaces_data()
    {
        QTest::addColumn<TView>("view");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("modulePixels");
        // 13 modules with the quiet zone: 70 / 13 leaves 5 pixels each, centred in the rest.
        QTest::newRow("normal, wider than high") << TView::Normal << QSize(90, 70) << 5;
        QTest::newRow("dark, higher than wide") << TView::Dark << QSize(40, 77) << 3;
        QTest::newRow("night") << TView::Night << QSize(52, 52) << 4;
        QTest::newRow("a pixel a module") << TView::Normal << QSize(13, 25) << 1;
    }
    void modulesInTheirPlaces()
    {
        QFETCH(TView, view);
        QFETCH(QSize, size);
        QFETCH(int, modulePixels);
        ApplyView(view);
        TQrCodeView code;
        code.SetModules(Pattern, PatternWidth);
        code.resize(size);
        QCOMPARE(code.ModulePixels(), modulePixels);
        const QImage image = Drawn(code);
        const QRgb dark = qRgb(0, 0, 0);
        const QRgb light = image.pixel(code.CodeRect().topLeft());
        if (view == TView::Night) {
            const QColor night(light);
            QVERIFY2(night.green() <= 48 && night.blue() <= 48 && RelativeLuminance(night) <= 0.10,
                     qPrintable(night.name()));
            QVERIFY(ContrastRatio(night, Qt::black) >= 2.5);
        } else {
            QCOMPARE(light, qRgb(255, 255, 255));
        }
        const int side = modulePixels * (PatternWidth + 2 * TQrCodeView::QuietZone);
        const QRect rect = code.CodeRect();
        QCOMPARE(rect.size(), QSize(side, side));
        QVERIFY(qAbs(rect.left() * 2 + side - size.width()) <= 1);
        QVERIFY(qAbs(rect.top() * 2 + side - size.height()) <= 1);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const int row = y / modulePixels - TQrCodeView::QuietZone;
                const int column = x / modulePixels - TQrCodeView::QuietZone;
                const bool inCode =
                    row >= 0 && row < PatternWidth && column >= 0 && column < PatternWidth;
                const QRgb expected =
                    inCode && Pattern[row * PatternWidth + column] ? dark : light;
                if (image.pixel(rect.left() + x, rect.top() + y) != expected)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 (module %3,%4) is %5")
                                         .arg(x)
                                         .arg(y)
                                         .arg(column)
                                         .arg(row)
                                         .arg(QColor(image.pixel(rect.left() + x, rect.top() + y))
                                                  .name())));
            }
        }
    }

    // Asked for by the layout: a size with the preferred pixels per module.
    void sizeHintFitsTheCode()
    {
        TQrCodeView code;
        code.SetModules(QList<bool>(29 * 29, false), 29);
        code.resize(code.sizeHint());
        QCOMPARE(code.ModulePixels(), TQrCodeView::PreferredModulePixels);
        QCOMPARE(code.CodeRect(), QRect(QPoint(0, 0), code.sizeHint()));
    }

    void noCodeShowsNothing_data()
    {
        QTest::addColumn<QList<bool>>("modules");
        QTest::addColumn<int>("width");
        QTest::newRow("none") << QList<bool>() << 0;
        QTest::newRow("not a square") << QList<bool>(24, true) << 5;
    }
    void noCodeShowsNothing()
    {
        QFETCH(QList<bool>, modules);
        QFETCH(int, width);
        ApplyView(TView::Normal);
        TQrCodeView code;
        code.SetModules(Pattern, PatternWidth);
        code.SetModules(modules, width);
        code.resize(60, 60);
        QCOMPARE(code.ModuleCount(), 0);
        const QImage image = Drawn(code);
        const QRgb ground = code.palette().color(QPalette::Window).rgb();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixel(x, y), ground);
        }
    }
};

QTEST_MAIN(TestQrCodeView)
#include "test_qrcodeview.moc"
