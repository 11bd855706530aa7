// The line that a device text opens, one text for all of its names: a link and its device, a host
// in any case, an address written in another form give the same line; another port, scheme or
// device gives another.

#include "LineIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestLineIdentity : public QObject
{
    Q_OBJECT
    QTemporaryDir devices;

private slots:
    void initTestCase()
    {
        QVERIFY(devices.isValid());
#ifndef Q_OS_WIN
        // A device and its stable name, as /dev and /dev/serial/by-id have them.
        QFile device(devices.filePath("ttyUSB1"));
        QVERIFY(device.open(QIODevice::WriteOnly));
        QVERIFY(QDir(devices.path()).mkdir("by-id"));
        QVERIFY(QFile::link(device.fileName(),
                            devices.filePath("by-id/usb-FTDI_FT232R_A10K1ABC-if00-port0")));
#endif
    }

    void identity_data()
    {
        QTest::addColumn<QString>("deviceText");
        QTest::addColumn<QString>("line");
#ifdef Q_OS_WIN
        QTest::newRow("a port") << "COM3" << "COM3";
        QTest::newRow("a port in lower case") << "com3" << "COM3";
        QTest::newRow("a port in the device namespace") << "\\\\.\\COM10" << "COM10";
#else
        const QString device = QFileInfo(devices.filePath("ttyUSB1")).canonicalFilePath();
        QTest::newRow("a device") << device << device;
        QTest::newRow("its stable name")
            << devices.filePath("by-id/usb-FTDI_FT232R_A10K1ABC-if00-port0") << device;
        QTest::newRow("a way round to it") << devices.filePath("by-id/../ttyUSB1") << device;
        QTest::newRow("a device that does not exist") << "/dev/ttyQV9" << "/dev/ttyQV9";
        QTest::newRow("a name that opens in /dev") << "ttyQV9" << "/dev/ttyQV9";
        QTest::newRow("COM3 elsewhere") << "COM3" << "/dev/COM3";
#endif
        QTest::newRow("a network port") << "tcp://127.0.0.1:4001" << "tcp://127.0.0.1:4001";
        QTest::newRow("a host in capitals") << "tcp://LocalHost:4001" << "tcp://localhost:4001";
        QTest::newRow("the scheme in capitals") << "TCP://127.0.0.1:4001" << "tcp://127.0.0.1:4001";
        QTest::newRow("blanks and a leading zero")
            << "  rfc2217://Moxa.Example:04001 " << "rfc2217://moxa.example:4001";
        QTest::newRow("the other scheme on the same port")
            << "rfc2217://127.0.0.1:4001" << "rfc2217://127.0.0.1:4001";
        QTest::newRow("an IPv6 address in long form") << "tcp://[0:0::1]:4001" << "tcp://[::1]:4001";
        QTest::newRow("an IPv6 address in capitals")
            << "tcp://[::FFFF:10.0.0.1]:23" << "tcp://[::ffff:10.0.0.1]:23";
        QTest::newRow("an address without a port") << "tcp://moxa" << "tcp://moxa";
    }

    void identity()
    {
        QFETCH(QString, deviceText);
        QFETCH(QString, line);
        QCOMPARE(LineIdentity(deviceText), line);
    }
};

QTEST_GUILESS_MAIN(TestLineIdentity)

#include "test_lineidentity.moc"
