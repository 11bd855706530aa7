// The desk's settings as a program hands them to the owner of its line: read back as written, and
// nothing of an object that is no such one (a value missing, of another type, a path too long),
// for the owner runs the request with them.

#include "DeskSettings.h"

#include <QJsonObject>
#include <QTest>

class TestDeskSettingsJson : public QObject
{
    Q_OBJECT

    static TDeskSettingsOf Example()
    {
        TDeskSettingsOf settings;
        settings.File = "/home/op/.config/Sandvale/Quorvane.conf";
        settings.Values.ComPort = 2;
        settings.Values.FirstProjector = 3;
        settings.Values.LastProjector = 5;
        settings.Values.BlockDirVersion3 = "/srv/blocks/3.1";
        settings.Values.BlockDirVersion2 = QString(); // none: an empty path is a value too
        return settings;
    }

private slots:
    void readBackAsWritten()
    {
        const std::optional<TDeskSettingsOf> back = DeskSettingsFromJson(DeskSettingsJson(Example()));
        QVERIFY(back);
        QCOMPARE(back->File, Example().File);
        QCOMPARE(back->Values.ComPort, 2);
        QCOMPARE(back->Values.FirstProjector, 3);
        QCOMPARE(back->Values.LastProjector, 5);
        QCOMPARE(back->Values.BlockDirVersion3, QString("/srv/blocks/3.1"));
        QCOMPARE(back->Values.BlockDirVersion2, QString());
    }

    void noSuchObject_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("no file") << "file" << QJsonValue();
        QTest::newRow("a range as text") << "FirstProjector" << QJsonValue("3");
        QTest::newRow("a range not whole") << "LastProjector" << QJsonValue(5.5);
        QTest::newRow("no port") << "ComPort" << QJsonValue();
        QTest::newRow("a set as a number") << "BlockDirVersion3" << QJsonValue(31);
        QTest::newRow("a path too long") << "BlockDirVersion2" << QJsonValue(QString(5000, 'a'));
    }
    void noSuchObject()
    {
        QFETCH(QString, name);
        QFETCH(QJsonValue, value);
        QJsonObject object = DeskSettingsJson(Example());
        if (value.isUndefined() || value.isNull())
            object.remove(name);
        else
            object.insert(name, value);
        QVERIFY(!DeskSettingsFromJson(object));
    }
};

QTEST_APPLESS_MAIN(TestDeskSettingsJson)
#include "test_desksettingsjson.moc"
