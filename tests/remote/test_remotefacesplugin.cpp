#include <QtTest>
#include <QPluginLoader>

#include "RecordingDesk.h"
#include "RemoteFaces.h"

class TTestRemoteFacesPlugin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void MakesAServerThatListens();
    void QrModules_data();
    void QrModules();

private:
    QPluginLoader Loader{QStringLiteral(QUORVANE_REMOTE_PLUGIN)};
    IRemoteFaces* Faces = nullptr;
};

void TTestRemoteFacesPlugin::initTestCase()
{
    Faces = qobject_cast<IRemoteFaces*>(Loader.instance());
    QVERIFY2(Faces, qPrintable(Loader.errorString()));
}

void TTestRemoteFacesPlugin::MakesAServerThatListens()
{
    TRecordingDesk desk;
    const auto server = Faces->MakeRemoteServer(desk);
    QVERIFY(server);
    QVERIFY(!server->IsListening());
    QString why;
    QVERIFY2(server->Listen({QStringLiteral("127.0.0.1"), 0, QStringLiteral("k7m2p9qx")}, &why),
             qPrintable(why));
    QVERIFY(server->PageAddress().startsWith(QStringLiteral("http://127.0.0.1:")));
    // A port that is taken is said so.
    const quint16 port = QUrl(server->PageAddress()).port();
    const auto second = Faces->MakeRemoteServer(desk);
    QVERIFY(!second->Listen({QStringLiteral("127.0.0.1"), port, QStringLiteral("k7m2p9qx")}, &why));
    QVERIFY(!why.isEmpty());
    QVERIFY(!second->IsListening());
    server->Close();
    QVERIFY(!server->IsListening());
}

void TTestRemoteFacesPlugin::QrModules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    // Version 2 (25 modules) holds up to 26 bytes at level M, version 3 (29) up to 42.
    QTest::newRow("short address") << QStringLiteral("http://10.0.0.2:8090/") << 25;
    QTest::newRow("long address") << QStringLiteral("http://192.168.100.200:8090/remote") << 29;
}

void TTestRemoteFacesPlugin::QrModules()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    int given = 0;
    const QList<bool> modules = Faces->QrModules(text, &given);
    QCOMPARE(given, width);
    QCOMPARE(modules.size(), width * width);
    // The finder pattern's corner: a dark ring round a light one round a dark core.
    QVERIFY(modules[0] && modules[6] && modules[6 * width]);
    QVERIFY(!modules[1 * width + 1]);
    QVERIFY(modules[3 * width + 3]);
}

QTEST_GUILESS_MAIN(TTestRemoteFacesPlugin)
#include "test_remotefacesplugin.moc"
