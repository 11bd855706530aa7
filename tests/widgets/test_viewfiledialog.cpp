// The file dialogs in each view: the platform's own in Normal, Qt's in Dark and Night, and at night
// pictures of drives, folders and files in the night's red, at every size the dialog asks for.

#include "ViewFileDialog.h"
#include "ViewScheme.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QImage>
#include <QTest>

Q_DECLARE_METATYPE(TView)

namespace
{

// The highest green or blue of the icon's picture at that size; -1 when it has none.
int HighestGreenBlue(const QIcon& icon, int size)
{
    const QImage picture = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull())
        return -1;
    int highest = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            if (qAlpha(pixel) > 0)
                highest = qMax(highest, qMax(qGreen(pixel), qBlue(pixel)));
        }
    }
    return highest;
}

} // namespace

class TestViewFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ApplyView(TView::Normal); }

    void dialogOfTheView_data()
    {
        QTest::addColumn<TView>("view");
        QTest::addColumn<bool>("qtOwn");
        QTest::newRow("normal") << TView::Normal << false;
        QTest::newRow("dark") << TView::Dark << true;
        QTest::newRow("night") << TView::Night << true;
    }
    void dialogOfTheView()
    {
        QFETCH(TView, view);
        QFETCH(bool, qtOwn);
        ApplyView(view);
        QFileDialog dialog;
        FitFileDialogToView(dialog);
        QCOMPARE(dialog.testOption(QFileDialog::DontUseNativeDialog), qtOwn);
    }

    void nightPicturesAtEverySize_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("drive") << int(QFileIconProvider::Drive);
        QTest::newRow("folder") << int(QFileIconProvider::Folder);
        QTest::newRow("file") << int(QFileIconProvider::File);
        QTest::newRow("computer") << int(QFileIconProvider::Computer);
    }
    void nightPicturesAtEverySize()
    {
        QFETCH(int, type);
        ApplyView(TView::Night);
        QFileDialog dialog;
        FitFileDialogToView(dialog);
        const QIcon icon =
            dialog.iconProvider()->icon(QAbstractFileIconProvider::IconType(type));
        QVERIFY(!icon.isNull());
        for (const int size : {16, 22, 32, 48})
            QCOMPARE(HighestGreenBlue(icon, size), 0);
    }
};

QTEST_MAIN(TestViewFileDialog)
#include "test_viewfiledialog.moc"
