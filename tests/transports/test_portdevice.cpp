// The device behind a port number: the platform's own name for COMn, and the settings value
// "PortDevice<n>" that overrides it.

#include "PortDevice.h"
#include "SettingsStore.h"
#include "StoredPortSettings.h"

#include <QTemporaryDir>
#include <QTest>

// Checks two lookups from a port number to a device name: the built-in one, and the one that
// stored settings can override. QTest calls each function ending in _data first and then runs the
// slot of the same name once per row. The row without a stored value takes its expected name from
// the first lookup, so the second table needs no platform branch.
class TestPortDevice : public QObject
{
    Q_OBJECT

private slots:
    void defaultPortDeviceName_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("device");
#ifdef Q_OS_WIN
        QTest::newRow("COM1") << 1 << "COM1";
        QTest::newRow("COM16") << 16 << "COM16";
#else
        // The numbering shifts by one here: COM1 is ttyS0, so COM16 is ttyS15.
        QTest::newRow("COM1") << 1 << "/dev/ttyS0";
        QTest::newRow("COM16") << 16 << "/dev/ttyS15";
#endif
    }
    void defaultPortDeviceName()
    {
        QFETCH(int, port);
        QFETCH(QString, device);
        QCOMPARE(DefaultPortDeviceName(port), device);
    }

    void portDeviceName_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("device");
        QTest::newRow("value of its own number") << 3 << "/dev/ttyUSB0";
        QTest::newRow("by-id name") << 4 << "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0";
        QTest::newRow("no value: the platform's name") << 5 << DefaultPortDeviceName(5);
    }
    void portDeviceName()
    {
        QFETCH(int, port);
        QFETCH(QString, device);
        QTemporaryDir dir;
        auto file = std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
        file->setValue("PortDevice3", "/dev/ttyUSB0");
        file->setValue("PortDevice4", "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
        // No row asks for port 6. Port 5 has no value but both its neighbours do, so a lookup that
        // slipped by one number would return a wrong device instead of the default.
        file->setValue("PortDevice6", "/dev/ttyUSB1");
        const SettingsStore settings(std::move(file));
        QCOMPARE(ReadPortSettings(settings).DeviceName(port), device);
    }
};

QTEST_GUILESS_MAIN(TestPortDevice)
#include "test_portdevice.moc"
