// TFileVersionInfo and the About box: the running program's own values (this test carries the
// program's version information), other files' values, and the box that shows them.

#include "ExecutableImage.h"
#include "FAbout.h"
#include "FileVersionInfo.h"
#include "TestFiles.h"
#include "VersionInfoWriter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace
{

const char* const ValueNames[] = {"CompanyName",      "FileDescription", "FileVersion",
                                  "InternalName",     "LegalCopyright",  "LegalTradeMarks",
                                  "OriginalFilename", "ProductName",     "ProductVersion",
                                  "Comments",         "CountryCode"};

using Values = QMap<QString, QString>;

Values ValuesOf(const TFileVersionInfo& info)
{
    Values values;
    for (const char* name : ValueNames)
        values[name] = info.property(name).toString();
    return values;
}

Values EmptyValues()
{
    Values values;
    for (const char* name : ValueNames)
        values[name] = QString();
    return values;
}

Values ProgramValues()
{
    Values values = EmptyValues();
    values["FileDescription"] = "Easy control all Barco 708 projectors for D3 adjustment";
    values["FileVersion"] = "1.0.0.15";
    values["LegalCopyright"] = "Copyright © Sandvale. All rights reserved.";
    values["ProductName"] = "Quorvane 708";
    values["ProductVersion"] = "1.0.0.0";
    values["Comments"] = "Sets up to sixteen projectors on one RS-232 line for the dome.";
    values["CountryCode"] = "040904E4";
    return values;
}

VersionInfoContent::StringTable Table(const QString& key, const QString& productName)
{
    return {key, {{"ProductName", productName}, {"FileVersion", "9.8"}}};
}

} // namespace

Q_DECLARE_METATYPE(VersionInfoContent)

class TestFileVersionInfo : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    QString ExecutableWith(const VersionInfoContent& content)
    {
        return WriteFile(dir.filePath("executable"), ExecutableImage(BuildVersionInfo(content)));
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void freshComponentHoldsTheProgramsValues()
    {
        TFileVersionInfo info;
        QCOMPARE(info.ExecutableFile(), QApplication::applicationFilePath());
        QCOMPARE(ValuesOf(info), ProgramValues());
    }

    void otherFiles_data()
    {
        QTest::addColumn<VersionInfoContent>("content");
        QTest::addColumn<Values>("expected");

        VersionInfoContent twoLanguages;
        twoLanguages.translations = {0x04E40409, 0x04B00407};
        twoLanguages.stringTables = {Table("040704B0", "Beispiel"), Table("040904E4", "Sample")};
        Values first = EmptyValues();
        first["ProductName"] = "Sample";
        first["FileVersion"] = "9.8";
        first["CountryCode"] = "040904E4";
        QTest::newRow("two translations: the first one's table") << twoLanguages << first;

        VersionInfoContent missing;
        missing.translations = {0x04E40409};
        missing.stringTables = {{"040904E4", {{"ProductName", "Sample"}}}};
        Values onlyName = EmptyValues();
        onlyName["ProductName"] = "Sample";
        onlyName["CountryCode"] = "040904E4";
        QTest::newRow("entries the table lacks stay empty") << missing << onlyName;

        VersionInfoContent trademarks;
        trademarks.translations = {0x04E40409};
        trademarks.stringTables = {{"040904E4", {{"LegalTrademarks", "Dome(TM)"}}}};
        Values withTrademarks = EmptyValues();
        withTrademarks["LegalTradeMarks"] = "Dome(TM)";
        withTrademarks["CountryCode"] = "040904E4";
        QTest::newRow("entry names match in any case") << trademarks << withTrademarks;

        VersionInfoContent noTranslation;
        noTranslation.stringTables = {Table("040904E4", "Sample")};
        QTest::newRow("no translation: nothing is read") << noTranslation << EmptyValues();
    }

    void otherFiles()
    {
        QFETCH(VersionInfoContent, content);
        QFETCH(Values, expected);
        TFileVersionInfo info;
        info.SetExecutableFile(ExecutableWith(content));
        QCOMPARE(ValuesOf(info), expected);
    }

    // The program installed where its user chose: in a folder whose name the system's code page
    // may not hold (Cyrillic in the code pages of Western Europe), the program itself or a file
    // made for the test.
    void folderNamesOutsideTheCodePage_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("theProgram");
        QTest::newRow("program, plain folder") << "Quorvane" << true;
        QTest::newRow("program, Cyrillic folder")
            << QStringLiteral("\u041f\u0440\u043e\u0433\u0440\u0430\u043c\u043c\u044b/Quorvane")
            << true;
        QTest::newRow("made file, Cyrillic folder")
            << QStringLiteral("\u041f\u0440\u043e\u0433\u0440\u0430\u043c\u043c\u044b/"
                              "\u0422\u0435\u0441\u0442")
            << false;
        QTest::newRow("made file, Greek and Japanese folder")
            << QStringLiteral("\u03b8\u03cc\u03bb\u03bf\u03c2/\u30c9\u30fc\u30e0") << false;
    }

    void folderNamesOutsideTheCodePage()
    {
        QFETCH(QString, folder);
        QFETCH(bool, theProgram);
        QVERIFY(QDir(dir.path()).mkpath(folder));
        const QString path = dir.filePath(folder + "/quorvane.exe");
        Values expected = ProgramValues();
        if (theProgram) {
            QVERIFY(QFile::copy(QApplication::applicationFilePath(), path));
        } else {
            VersionInfoContent content;
            content.translations = {0x04E40409};
            content.stringTables = {Table("040904E4", QStringLiteral("Kuppel \u00fc\u0434"))};
            WriteFile(path, ExecutableImage(BuildVersionInfo(content)));
            expected = EmptyValues();
            expected["ProductName"] = QStringLiteral("Kuppel \u00fc\u0434");
            expected["FileVersion"] = "9.8";
            expected["CountryCode"] = "040904E4";
        }
        TFileVersionInfo info;
        info.SetExecutableFile(path);
        QCOMPARE(ValuesOf(info), expected);
        QVERIFY(QFile::remove(path));
    }

    void fileWithoutVersionInfoEmptiesEveryValue_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("text file") << WriteFile(dir.filePath("notes.txt"), "no version here");
        QTest::newRow("no such file") << dir.filePath("missing");
        QTest::newRow("no path") << QString();
    }

    void fileWithoutVersionInfoEmptiesEveryValue()
    {
        QFETCH(QString, path);
        TFileVersionInfo info;
        QVERIFY(!info.ProductName.isEmpty());
        QVERIFY(info.setProperty("ExecutableFile", path)); // the property re-reads, too
        QCOMPARE(info.ExecutableFile(), path);
        QCOMPARE(ValuesOf(info), EmptyValues());
    }

    void clearKeepsTheExecutableFile()
    {
        TFileVersionInfo info;
        info.ClearVersionValues();
        QCOMPARE(ValuesOf(info), EmptyValues());
        QCOMPARE(info.ExecutableFile(), QApplication::applicationFilePath());
        info.LoadVersionValues();
        QCOMPARE(ValuesOf(info), ProgramValues());
    }

    void aboutBoxShowsTheProgramsValues()
    {
        TAboutBox box;
        QCOMPARE(box.windowTitle(), QStringLiteral("Info"));
        QCOMPARE(box.ProductName->text(), QStringLiteral("Quorvane 708"));
        QCOMPARE(box.VersionLabel->text(), QStringLiteral("Version:1.0.0.15"));
        QCOMPARE(box.DescriptionLabel->text(), ProgramValues()["FileDescription"]);
        QCOMPARE(box.CopyrightLabel->text(), ProgramValues()["LegalCopyright"]);
        QCOMPARE(box.CommentLabel->text(), ProgramValues()["Comments"]);
        QCOMPARE(box.FileVersionInfo1->CountryCode, QStringLiteral("040904E4"));
    }

    void aboutBoxLayout()
    {
        TAboutBox box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.size(), QSize(296, 208));
        QCOMPARE(box.minimumSize(), box.maximumSize()); // not resizable
        QCOMPARE(box.Panel1->geometry(), QRect(8, 8, 281, 153));
        QCOMPARE(box.Panel1->frameShadow(), QFrame::Sunken);
        QCOMPARE(box.ProgramIcon->geometry(), QRect(8, 8, 64, 64));
        QCOMPARE(box.ProgramIcon->pixmap().size(), QSize(64, 64));
        QCOMPARE(box.OKButton->geometry(), QRect(117, 170, 65, 33));
        QVERIFY(box.OKButton->isDefault());

        // The labels sized to their texts show them whole, side by side, inside the panel.
        const QRect inside = box.Panel1->contentsRect();
        QVERIFY(box.ProductName->geometry().right() < box.VersionLabel->geometry().left());
        QVERIFY(inside.contains(box.VersionLabel->geometry()));
        // The version ends where the labels below it end, not at the panel's edge.
        QVERIFY2(box.VersionLabel->geometry().right() <= box.CopyrightLabel->geometry().right(),
                 qPrintable(QString::number(box.VersionLabel->geometry().right())));
        QVERIFY(box.VersionLabel->x() <= 187);
        for (QLabel* label : {box.ProductName, box.VersionLabel})
            QVERIFY(label->width() >= label->sizeHint().width());
        for (QLabel* label : {box.DescriptionLabel, box.CopyrightLabel, box.CommentLabel})
            QVERIFY(label->heightForWidth(label->width()) <= label->height());
    }

    void okClosesTheBoxWithResultOk()
    {
        TAboutBox box;
        box.open();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        QCOMPARE(QApplication::focusWidget(), box.OKButton);
        QTest::keyClick(&box, Qt::Key_Return); // the default button
        QVERIFY(!box.isVisible());
        QCOMPARE(box.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestFileVersionInfo)
#include "test_fileversioninfo.moc"
