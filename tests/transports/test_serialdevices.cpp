// The serial devices as the operator sees them: stable names found through their links, and the
// words for an opening that failed.

#include "CommPortDrivers.h"
#include "SerialDevices.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Exercises the lookup of stable device names, the comparison of two names for one device, and the
// wording of failed openings, without any serial hardware. initTestCase fills two temporary
// folders with plain files and links, and the later slots only read them. The table rows depend on
// exactly which names were created there, so a new file or link can change what a row means. The
// last test goes through a real port driver, on a path that was never created.
class TestSerialDevices : public QObject
{
    Q_OBJECT
    QTemporaryDir devices; // stands in for /dev: plain files as devices
    QTemporaryDir byId;    // stands in for /dev/serial/by-id

    QString Device(const QString& name) const { return devices.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(devices.isValid() && byId.isValid());
        // ttyUSB0 gets a file but no link below, so it is the device without a stable name.
        // ttyUSB7, used further down as the absent device, must stay out of this list.
        for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyACM0"}) {
            QFile device(Device(QString::fromLatin1(name)));
            QVERIFY(device.open(QIODevice::WriteOnly));
        }
        // The first argument is the target and the second the link that is created, so the lookup
        // under test has to go from a device back to the links that lead to it.
        QVERIFY(
            QFile::link(Device("ttyUSB1"), byId.filePath("usb-FTDI_FT232R_A10K1ABC-if00-port0")));
        QVERIFY(QFile::link(Device("ttyACM0"), byId.filePath("usb-Prolific_PL2303-if00")));
        // A link whose device is gone leads nowhere and names nothing.
        QVERIFY(QFile::link(Device("ttyUSB9"), byId.filePath("usb-Gone_Adapter-if00-port0")));
    }

    void stableName_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("stableName");
        QTest::newRow("adapter with a stable name") << "ttyUSB1"
                                                    << "usb-FTDI_FT232R_A10K1ABC-if00-port0";
        QTest::newRow("another adapter") << "ttyACM0"
                                         << "usb-Prolific_PL2303-if00";
        QTest::newRow("device without one") << "ttyUSB0"
                                            << "";
        QTest::newRow("device that is not there") << "ttyUSB7"
                                                  << "";
    }

    void stableName()
    {
        QFETCH(QString, device);
        QFETCH(QString, stableName);
        // Rows without a stable name expect no name at all, not a path inside the folder.
        const QString expected = stableName.isEmpty() ? QString() : byId.filePath(stableName);
        QCOMPARE(StableDeviceName(Device(device), byId.path()), expected);
    }

    void noStableNamesWithoutTheirFolder()
    {
        // ttyUSB1 does have a link in byId, so an empty result can only come from the folder that
        // is missing.
        QCOMPARE(StableDeviceName(Device("ttyUSB1"), byId.filePath("absent")), QString());
    }

    void sameDevice_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        const QString stable = byId.filePath("usb-FTDI_FT232R_A10K1ABC-if00-port0");
        QTest::newRow("stable name and its device") << stable << Device("ttyUSB1") << true;
        QTest::newRow("stable name and another device") << stable << Device("ttyUSB0") << false;
        // There is nothing to follow for an absent device, so the names themselves must decide:
        // equal text is the same device, different text is not.
        QTest::newRow("equal names of an absent device") << "COM3"
                                                         << "COM3" << true;
        QTest::newRow("different absent devices") << "COM3"
                                                  << "COM4" << false;
    }

    void sameDevice()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(IsSameDevice(a, b), same);
        // The answer must not depend on which argument is the link and which the device.
        QCOMPARE(IsSameDevice(b, a), same);
    }

    void openFailureText_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("hint");
        QTest::newRow("no right to open") << int(QSerialPort::PermissionError) << true;
        QTest::newRow("no such device") << int(QSerialPort::DeviceNotFoundError) << false;
        QTest::newRow("other") << int(QSerialPort::OpenError) << false;
    }

    void openFailureText()
    {
        QFETCH(int, error);
        QFETCH(bool, hint);
        const QString text = OpenFailureText(QSerialPort::SerialPortError(error), "System reason");
        QVERIFY(text.startsWith("System reason"));
#ifdef Q_OS_LINUX
        // Only the permission error may mention the group, and this is checked on Linux alone.
        // Elsewhere the test covers just the system's reason at the start of the text.
        QCOMPARE(text.contains("dialout"), hint);
#else
        Q_UNUSED(hint);
#endif
    }

    // The trial opening of "Serial ports..." goes through the link's port driver.
    void absentDeviceIsReportedWithTheSystemsReason()
    {
        const auto trial = CreateCommPortDriver(Device("ttyUSB7"));
        // The spy has to be connected before Open(). No event loop runs before the count is
        // checked, so the failure must be signalled before Open() returns, and exactly once.
        QSignalSpy failed(trial.get(), &CommPortDriver::OpenFailed);
        trial->Open();
        QVERIFY(!trial->IsOpen());
        QCOMPARE(failed.size(), 1);
        // The message is the device path, a colon and the system's reason, so the operator can
        // tell which device failed.
        QCOMPARE(failed.at(0).at(0).toString(), Device("ttyUSB7") + ": No such file or directory");
    }
};

QTEST_GUILESS_MAIN(TestSerialDevices)
#include "test_serialdevices.moc"
