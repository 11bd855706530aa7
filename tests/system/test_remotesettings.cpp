// The network faces' settings: off, on loopback and on the usual ports until the operator chooses
// otherwise; read back as written; a malformed value is its default; a store of the user's own,
// apart from the desk's settings.

#include "ConfigHome.h"
#include "RemoteSettings.h"

#include <QTest>

Q_DECLARE_METATYPE(TRemoteSettings)

class TestRemoteSettings : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;

private slots:
    void initTestCase() { QVERIFY(configHome.IsValid()); }
    void init() { OpenRemoteSettings()->clear(); }

    void defaults()
    {
        const TRemoteSettings read = ReadRemoteSettings(*OpenRemoteSettings());
        QCOMPARE(read.ServePage, false);
        QCOMPARE(read.PageHost, QStringLiteral("127.0.0.1"));
        QCOMPARE(read.PagePort, quint16(8090));
        QCOMPARE(read.ServePjlink, false);
        QCOMPARE(read.PjlinkBasePort, quint16(4352));
    }

    void readBackAsWritten_data()
    {
        QTest::addColumn<TRemoteSettings>("settings");
        QTest::newRow("the page on all addresses")
            << TRemoteSettings{true, "0.0.0.0", 80, false, 4352};
        QTest::newRow("PJLink alone, its highest base port")
            << TRemoteSettings{false, "127.0.0.1", 8090, true, HighestPjlinkBasePort};
        QTest::newRow("both, on an IPv6 address")
            << TRemoteSettings{true, "fd00::10", 65535, true, 1};
    }
    void readBackAsWritten()
    {
        QFETCH(TRemoteSettings, settings);
        WriteRemoteSettings(*OpenRemoteSettings(), settings);
        QVERIFY(ReadRemoteSettings(*OpenRemoteSettings()) == settings);
    }

    // Values written by hand that are no settings are their defaults.
    void malformedValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("switch not a switch") << "ServePage" << QVariant("yes");
        QTest::newRow("PJLink switch a number") << "ServePjlink" << QVariant(2);
        QTest::newRow("empty address") << "PageAddress" << QVariant("  ");
        QTest::newRow("port 0") << "PagePort" << QVariant(0);
        QTest::newRow("port beyond 65535") << "PagePort" << QVariant(70000);
        QTest::newRow("port not a number") << "PagePort" << QVariant("http");
        QTest::newRow("PJLink base port leaving projector 16 no port")
            << "PjlinkBasePort" << QVariant(HighestPjlinkBasePort + 1);
        QTest::newRow("PJLink base port negative") << "PjlinkBasePort" << QVariant(-4352);
    }
    void malformedValues()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        OpenRemoteSettings()->setValue(name, value);
        QVERIFY(ReadRemoteSettings(*OpenRemoteSettings()) == TRemoteSettings());
    }

    // The faces' settings are not in the desk's store, which the programs hand to the line's owner.
    void storeOfTheirOwn()
    {
        WriteRemoteSettings(*OpenRemoteSettings(), TRemoteSettings{true, "0.0.0.0", 8091, true, 5000});
        QVERIFY(ProgramSettings()->allKeys().isEmpty());
        QVERIFY(OpenRemoteSettings()->fileName() != ProgramSettings()->fileName());
        QVERIFY2(OpenRemoteSettings()->fileName().contains("Quorvane Remote"),
                 qPrintable(OpenRemoteSettings()->fileName()));
    }
};

QTEST_GUILESS_MAIN(TestRemoteSettings)
#include "test_remotesettings.moc"
