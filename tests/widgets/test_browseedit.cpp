// The path field with its folder-browse button.

#include "BrowseEdit.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

class TestBrowseEdit : public QObject
{
    Q_OBJECT

private slots:
    void browsing_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("path");
        // The folder chosen is shown in the platform's own form.
        QTest::newRow("a folder is taken")
            << "/srv/blocks" << QDir::toNativeSeparators("/srv/blocks");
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
        field.SetFolderChooser([&](const QString& from) {
            start = from;
            return chosen;
        });

        field.BrowseButton()->click();

        QCOMPARE(start, QStringLiteral("/old"));
        QCOMPARE(field.Path(), path);
    }

    // A dialog opens where the field points, as near as the disk allows, never in the program's
    // working folder.
    void dialogFolder_data()
    {
        // Paths under a temporary folder that holds blocks/3.1; a blank one as it is.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("native");
        // Under the temporary folder, or "~" for the home folder.
        QTest::addColumn<QString>("folder");
        QTest::newRow("a folder") << "blocks" << false << "blocks";
        QTest::newRow("in the platform's form") << "blocks/3.1" << true << "blocks/3.1";
        QTest::newRow("gone") << "blocks/3.1/old/older" << false << "blocks/3.1";
        QTest::newRow("empty") << "" << false << "~";
        QTest::newRow("blank") << "  " << false << "~";
    }
    void dialogFolder()
    {
        QFETCH(QString, path);
        QFETCH(bool, native);
        QFETCH(QString, folder);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("blocks/3.1"));
        if (!path.trimmed().isEmpty())
            path = dir.filePath(path);
        if (native)
            path = QDir::toNativeSeparators(path);

        QCOMPARE(TBrowseEdit::DialogFolder(path),
                 folder == "~" ? QDir::homePath() : dir.filePath(folder));
    }

    void typedTextIsThePath()
    {
        TBrowseEdit field;
        QTest::keyClicks(field.Edit(), "/tmp/x");
        QCOMPARE(field.Path(), QStringLiteral("/tmp/x"));
    }

    void toolTipBackground()
    {
        TBrowseEdit field;
        QPalette colours = field.palette();
        colours.setColor(QPalette::ToolTipBase, QColor(0x12, 0x34, 0x56));
        field.setPalette(colours);
        QCOMPARE(field.Edit()->palette().color(QPalette::Base), QColor(0x12, 0x34, 0x56));
    }
};

QTEST_MAIN(TestBrowseEdit)
#include "test_browseedit.moc"
