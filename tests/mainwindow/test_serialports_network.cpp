// "Serial ports" dialog, network serial servers: a port given a server's address, and the trial
// connection to a server on the loopback address, which must leave the dialog free meanwhile.

#include "ConfigHome.h"
#include "FakeCommPortDriver.h"
#include "SerialPortsDialog.h"
#include "SettingsStore.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace
{

constexpr int WaitMs = 5000;

QString Cell(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

// The dialog on a settings store of its own, with no serial devices and a link that has nothing
// open.
struct Dialog {
    // The file the store writes, looked at directly.
    QSettings file{QSettings::NativeFormat, QSettings::UserScope, "Sandvale", "Quorvane"};
    SettingsStore settings{std::make_unique<QSettings>(
        QSettings::NativeFormat, QSettings::UserScope, "Sandvale", "Quorvane")};
    FakeCommPortDriver link;
    TSerialPortsDialog dialog{settings, link, [] { return QList<SerialDevice>(); }};

    Dialog()
    {
        file.clear();
        file.sync();
        dialog.Refresh();
    }
    void Type(const QString& address) { dialog.EditNetworkAddress->setText(address); }
};

} // namespace

class TestSerialPortsNetwork : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;

private slots:
    void initTestCase() { QVERIFY(configHome.IsValid()); }

    void assigningAnAddress()
    {
        Dialog d;
        d.Type(" rfc2217://rack-server:4001 ");
        d.dialog.ComboBoxPort->setCurrentText("COM2");
        QTest::mouseClick(d.dialog.ButtonAssignNetwork, Qt::LeftButton);

        QCOMPARE(d.settings.value("PortDevice2").toString(), QString("rfc2217://rack-server:4001"));
        QCOMPARE(d.dialog.LabelResult->text(), QString("COM2 is now rfc2217://rack-server:4001."));
        QCOMPARE(Cell(d.dialog.TablePorts, 1, TSerialPortsDialog::ColumnDevice),
                 QString("rfc2217://rack-server:4001"));
        QCOMPARE(Cell(d.dialog.TablePorts, 1, TSerialPortsDialog::ColumnState),
                 QString("network serial server"));
    }

    void notAnAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("no port") << "tcp://rack-server";
        QTest::newRow("a device path") << "/dev/ttyUSB0";
        QTest::newRow("nothing") << "";
    }
    void notAnAddress()
    {
        QFETCH(QString, typed);
        Dialog d;
        d.Type(typed);
        for (QPushButton* button : {d.dialog.ButtonAssignNetwork, d.dialog.ButtonTestNetwork}) {
            d.dialog.LabelResult->clear();
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY2(d.dialog.LabelResult->text().contains("is not a network address"),
                     qPrintable(d.dialog.LabelResult->text()));
        }
        QVERIFY(d.file.allKeys().isEmpty());
    }

    void testingAnAddress_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("raw server") << "tcp" << true << "connected";
        QTest::newRow("rfc2217 server")
            << "rfc2217" << true << "connected; COM port control agreed, line settings sent";
        QTest::newRow("nobody listens") << "tcp" << false << "Connection refused";
    }
    void testingAnAddress()
    {
        QFETCH(QString, scheme);
        QFETCH(bool, listening);
        QFETCH(QString, outcome);

        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // A serial device server that agrees to binary transmission and COM port control when
        // they are offered.
        QObject::connect(&server, &QTcpServer::newConnection, [&server] {
            QTcpSocket* client = server.nextPendingConnection();
            QObject::connect(client, &QTcpSocket::readyRead, [client] {
                if (client->readAll().contains(QByteArray::fromHex("FFFB2C")))
                    client->write(QByteArray::fromHex("FFFD00FFFB00FFFD2C"));
            });
        });
        const QString address =
            QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(server.serverPort());
        if (!listening)
            server.close();

        Dialog d;
        d.Type(address);
        QTest::mouseClick(d.dialog.ButtonTestNetwork, Qt::LeftButton);
        // The click returns while the connection is made; the dialog goes on meanwhile. (Where the
        // system refuses a connection to a closed local port at once, as Wine does, the result is
        // there before the click returns.)
        if (d.dialog.ButtonTestNetwork->isEnabled()) {
            QVERIFY(!listening);
        } else {
            QCOMPARE(d.dialog.LabelResult->text(), address + ": connecting...");
        }

        QTRY_VERIFY_WITH_TIMEOUT(d.dialog.ButtonTestNetwork->isEnabled(), WaitMs);
        QCOMPARE(d.dialog.LabelResult->text(), address + ": " + outcome);
        // A trial is not an assignment, and the link's port is left alone.
        QVERIFY(d.file.allKeys().isEmpty());
        QCOMPARE(d.link.openAttempts, 0);
    }
};

QTEST_MAIN(TestSerialPortsNetwork)
#include "test_serialports_network.moc"
