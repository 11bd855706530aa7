// The path field with its folder-browse button.

#include "BrowseEdit.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

// Checks that the path is the same whether it comes from SetPath, the browse button or typing, and
// that the inner line edit takes its background from the field's tooltip colour. Each test builds
// its own field, so no state passes between them.
class TestBrowseEdit : public QObject
{
    Q_OBJECT

private slots:
    void browsing_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("path");
        // The folder chosen is shown in the platform's own form.
        QTest::newRow("a folder is taken") << "/srv/blocks"
                                           << QDir::toNativeSeparators("/srv/blocks");
        // An empty answer from the chooser means cancelled, so the "/old" set before the click
        // must survive.
        QTest::newRow("cancelled keeps the path") << ""
                                                  << "/old";
    }
    void browsing()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, path);
        TBrowseEdit field;
        field.SetPath("/old");
        QString start;
        // start stays empty until the chooser runs, so finding "/old" in it also proves that the
        // click called the chooser with the current path.
        field.SetFolderChooser([&](const QString& from) {
            start = from;
            return chosen;
        });

        field.BrowseButton()->click();

        QCOMPARE(start, QStringLiteral("/old"));
        QCOMPARE(field.Path(), path);
    }

    void typedTextIsThePath()
    {
        TBrowseEdit field;
        // No Enter follows the keys: Path() must give the text while it is still being edited.
        QTest::keyClicks(field.Edit(), "/tmp/x");
        QCOMPARE(field.Path(), QStringLiteral("/tmp/x"));
    }

    void toolTipBackground()
    {
        TBrowseEdit field;
        QPalette colours = field.palette();
        colours.setColor(QPalette::ToolTipBase, QColor(0x12, 0x34, 0x56));
        // The palette changes after construction, so the edit's Base colour must follow later
        // changes too.
        field.setPalette(colours);
        QCOMPARE(field.Edit()->palette().color(QPalette::Base), QColor(0x12, 0x34, 0x56));
    }
};

QTEST_MAIN(TestBrowseEdit)
#include "test_browseedit.moc"
