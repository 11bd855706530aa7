// The settings store made of a shared store and a personal one: which value is read, where a
// value is written when the shared store cannot be written, and what the next start then reads.
// The stores are settings files here; a file in a folder that cannot exist stands for the
// machine-wide registry key that an operator's account may not write.

#include "SettingsStore.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

using Values = QMap<QString, QVariant>;
// A file store's values as the file holds them: as text.
using Texts = QMap<QString, QString>;

namespace
{

// Values are compared as text because an INI file does not keep their types: a number 4 comes back
// as "4". A file that does not exist gives an empty map, which is what the tests expect of the
// unwritable store.
Texts Contents(QSettings& settings)
{
    Texts texts;
    for (const QString& name : settings.allKeys())
        texts.insert(name, settings.value(name).toString());
    return texts;
}

} // namespace

// The tests share one folder and fill its files through File() before handing them to a
// SettingsStore. What was kept is then checked by opening the files anew, after the store under
// test has closed.
class TestSettingsStore : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    QString SharedFile() const { return dir.filePath("shared.ini"); }
    QString PersonalFile() const { return dir.filePath("personal.ini"); }
    // Below a plain file: no one can create it, not even root.
    QString UnwritableFile() const { return dir.filePath("plain-file/shared.ini"); }

    // Opens the file as it is and adds the values to what it holds; without values it leaves the
    // contents alone, so the same helper seeds a file and reads it back. The sync puts the values
    // on disk before the caller goes on.
    static std::unique_ptr<QSettings> File(const QString& path, const Values& values = {})
    {
        auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings->setValue(it.key(), it.value());
        settings->sync();
        return settings;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Made once for the whole run: init() leaves it in place, and UnwritableFile() depends on
        // it being a file and not a folder.
        WriteFile(dir.filePath("plain-file"), "not a folder");
    }

    // Runs before each test function and each data row, so no row finds values that an earlier one
    // wrote.
    void init()
    {
        QFile::remove(SharedFile());
        QFile::remove(PersonalFile());
    }

    void reads_data()
    {
        QTest::addColumn<Values>("shared");
        QTest::addColumn<Values>("personal");
        QTest::addColumn<QVariant>("expected"); // of "ComPort"; invalid: missing

        QTest::newRow("shared value") << Values{{"ComPort", 3}} << Values{} << QVariant(3);
        QTest::newRow("personal value first")
            << Values{{"ComPort", 3}} << Values{{"ComPort", 5}} << QVariant(5);
        QTest::newRow("personal value alone") << Values{} << Values{{"ComPort", 5}} << QVariant(5);
        // The choice is made for each name, not for a whole store: a personal store that holds
        // just LastProjector must not hide the shared ComPort 3.
        QTest::newRow("each value on its own: personal store lacks it")
            << Values{{"ComPort", 3}} << Values{{"LastProjector", 9}} << QVariant(3);
        QTest::newRow("missing in both")
            << Values{{"LastProjector", 2}} << Values{{"LastProjector", 9}} << QVariant();
    }
    void reads()
    {
        // The alias is needed here: the macro would split QMap<QString, QVariant> at its comma.
        QFETCH(Values, shared);
        QFETCH(Values, personal);
        QFETCH(QVariant, expected);
        SettingsStore store(File(SharedFile(), shared), File(PersonalFile(), personal));
        QCOMPARE(store.contains("ComPort"), expected.isValid());
        // Both sides go through toInt, since the store may give the text "3" for the number 3. For
        // a missing value both sides are 0, so the check of contains() above is what tells it from
        // a stored 0.
        QCOMPARE(store.value("ComPort").toInt(), expected.toInt());
    }

    void writes_data()
    {
        QTest::addColumn<bool>("sharedWritable");
        QTest::addColumn<bool>("withPersonal");
        QTest::addColumn<Texts>("expectedShared");
        QTest::addColumn<Texts>("expectedPersonal");
        QTest::addColumn<bool>("kept");

        // Written: ComPort 4 and BlockDirVersion3. The personal store held an older ComPort and
        // a value that is not written.
        const Texts written{{"ComPort", "4"}, {"BlockDirVersion3", "D:/blocks31"}};
        const Texts older{{"ComPort", "1"}, {"PortDevice1", "COM7"}};
        // The personal value is read first, so an old ComPort 1 left there would hide the 4 just
        // written to the shared store. PortDevice1 was not written and has to stay.
        QTest::newRow("shared store written, older per-user copy removed")
            << true << true << written << Texts{{"PortDevice1", "COM7"}} << true;
        QTest::newRow("shared store refuses: personal store written")
            << false << true << Texts{}
            << Texts{{"ComPort", "4"}, {"BlockDirVersion3", "D:/blocks31"}, {"PortDevice1", "COM7"}}
            << true;
        // With nowhere to write, the personal file keeps its seeded values, and the failure shows
        // in status().
        QTest::newRow("shared store refuses, no personal store: not kept")
            << false << false << Texts{} << older << false;
    }
    void writes()
    {
        QFETCH(bool, sharedWritable);
        QFETCH(bool, withPersonal);
        QFETCH(Texts, expectedShared);
        QFETCH(Texts, expectedPersonal);
        QFETCH(bool, kept);
        const QString sharedFile = sharedWritable ? SharedFile() : UnwritableFile();
        // The personal file is filled even for the row that gives the store no personal part, to
        // show that the file is then left untouched.
        File(PersonalFile(), {{"ComPort", 1}, {"PortDevice1", "COM7"}});
        {
            SettingsStore store(File(sharedFile), withPersonal ? File(PersonalFile()) : nullptr);
            store.setValue("ComPort", 4);
            store.setValue("BlockDirVersion3", "D:/blocks31");
            store.sync();
            // Status and file name are asked after sync(), which makes the store try to write;
            // before it, a refusal need not have shown.
            QCOMPARE(store.status() == QSettings::NoError, kept);
            const bool toPersonal = withPersonal && !sharedWritable;
            // The name follows the place of writing: the personal file only if the shared one
            // refuses and a personal one was given, otherwise the shared file, even when nothing
            // could be kept.
            QCOMPARE(store.fileName(), toPersonal ? PersonalFile() : sharedFile);
        }
        QCOMPARE(Contents(*File(sharedFile)), expectedShared);
        QCOMPARE(Contents(*File(PersonalFile())), expectedPersonal);
    }

    void nextStartReadsWhatWasKept_data()
    {
        QTest::addColumn<bool>("sharedWritable");
        QTest::newRow("in the shared store") << true;
        QTest::newRow("in the personal store") << false;
    }
    void nextStartReadsWhatWasKept()
    {
        QFETCH(bool, sharedWritable);
        const QString sharedFile = sharedWritable ? SharedFile() : UnwritableFile();
        // The old value 1 makes both rows count: it must be removed when the shared store takes
        // the 4, and overwritten when the personal store does. Left in place, it would be read at
        // the next start.
        File(PersonalFile(), {{"ComPort", 1}});
        {
            SettingsStore exit(File(sharedFile), File(PersonalFile()));
            exit.setValue("ComPort", 4);
        } // written when the store closes
        SettingsStore start(File(sharedFile), File(PersonalFile()));
        QCOMPARE(start.value("ComPort").toInt(), 4);
    }

    void removedFromBothStores()
    {
        {
            // Both stores hold the name, so removing it from the personal one alone would bring
            // the shared COM7 back into view.
            SettingsStore store(File(SharedFile(), {{"PortDevice2", "COM7"}}),
                                File(PersonalFile(), {{"PortDevice2", "COM8"}}));
            store.remove("PortDevice2");
            QVERIFY(!store.contains("PortDevice2"));
        }
        QCOMPARE(Contents(*File(SharedFile())), Texts{});
        QCOMPARE(Contents(*File(PersonalFile())), Texts{});
    }

    void unwrittenValueReadsBack()
    {
        // Without a personal store and without a sync, the read must give the pending 4 and not
        // the 3 already in the file.
        SettingsStore store(File(SharedFile(), {{"ComPort", 3}}));
        store.setValue("ComPort", 4);
        QVERIFY(store.contains("ComPort"));
        QCOMPARE(store.value("ComPort").toInt(), 4);
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "test_settingsstore.moc"
