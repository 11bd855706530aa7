// "Tools", "Serial ports...": the devices present and the ports they serve, assigning and
// removing a port's device, the trial opening, a port the link has open, and refreshing, all
// through the real window and its dialog.

#include "ConfigHome.h"
#include "FakeCommPortDriver.h"
#include "FMain.h"
#ifndef Q_OS_WIN
#include "PseudoTerminal.h"
#endif
#include "PortDevice.h"
#include "SerialDevices.h"
#include "SerialPortsDialog.h"
#include "UBarco.h"

#include <functional>
#include <memory>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace
{

using DialogStep = std::function<void(TSerialPortsDialog&)>;

// The system's own device of COM1.
const SerialDevice BuiltIn{DefaultPortDeviceName(1), "", "built-in", "", ""};
const SerialDevice Adapter{"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_FT232R_A10K1ABC-if00-port0",
                           "FT232R USB UART", "FTDI", "A10K1ABC"};
const SerialDevice Plain{"/dev/ttyACM0", "", "USB serial", "", ""};

std::unique_ptr<QSettings> Store()
{
    return ProgramSettings();
}

QString Cell(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

int RowOf(const QTableWidget* table, const QString& path)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (Cell(table, row, TSerialPortsDialog::ColumnPath) == path)
            return row;
    }
    return -1;
}

// A window on a fake port that lists the devices the test gives it and lets the test work the
// "Serial ports" dialog while it is open.
struct Window {
    QList<SerialDevice> devices;
    DialogStep step;
    FakeCommPortDriver* port = new FakeCommPortDriver;
    std::unique_ptr<TFormMain> form;

    Window()
    {
        TFormMainOptions options;
        options.port.reset(port);
        options.message = [](TMessageKind, const QString&) {};
        options.listSerialDevices = [this] { return devices; };
        options.showSerialPorts = [this](TSerialPortsDialog& dialog) { step(dialog); };
        form = std::make_unique<TFormMain>(std::move(options));
        form->TimerSend->stop();
        form->TimerStartup->stop();
    }
    // Opens "Tools", "Serial ports..." and does step in the dialog before it closes.
    void InDialog(const DialogStep& action)
    {
        int shown = 0;
        step = [&](TSerialPortsDialog& dialog) {
            ++shown;
            action(dialog);
        };
        form->SerialPorts1->trigger();
        QCOMPARE(shown, 1);
    }
};

} // namespace

Q_DECLARE_METATYPE(SerialDevice)

class TestSerialPorts : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;

private slots:
    void initTestCase() { QVERIFY(configHome.IsValid()); }

    void init()
    {
        auto store = Store();
        store->clear();
        store->sync();
    }

    void theItemIsInTheToolsMenu()
    {
        Window w;
        QVERIFY(w.form->Tools1->actions().contains(w.form->SerialPorts1));
        QCOMPARE(w.form->SerialPorts1->text(), QString("Serial ports..."));
    }

    void devicesShowWhatTheySayAndTheirPorts()
    {
        Store()->setValue("PortDevice3", Adapter.stableName);
        Window w;
        w.devices = {BuiltIn, Adapter, Plain};
        w.InDialog([](TSerialPortsDialog& d) {
            QCOMPARE(d.TableDevices->rowCount(), 3);
            const int adapter = RowOf(d.TableDevices, Adapter.path);
            QCOMPARE(Cell(d.TableDevices, adapter, d.ColumnStableName), Adapter.stableName);
            QCOMPARE(Cell(d.TableDevices, adapter, d.ColumnDescription), Adapter.description);
            QCOMPARE(Cell(d.TableDevices, adapter, d.ColumnManufacturer), Adapter.manufacturer);
            QCOMPARE(Cell(d.TableDevices, adapter, d.ColumnSerialNumber), Adapter.serialNumber);
            QCOMPARE(Cell(d.TableDevices, adapter, d.ColumnPorts), QString("COM3"));
            // Without an assignment COM1 is the system's first serial port.
            QCOMPARE(Cell(d.TableDevices, RowOf(d.TableDevices, BuiltIn.path), d.ColumnPorts),
                     QString("COM1"));
            QCOMPARE(Cell(d.TableDevices, RowOf(d.TableDevices, Plain.path), d.ColumnPorts),
                     QString());

            QCOMPARE(d.TablePorts->rowCount(), 16);
            QCOMPARE(Cell(d.TablePorts, 2, d.ColumnPort), QString("COM3"));
            QCOMPARE(Cell(d.TablePorts, 2, d.ColumnDevice), Adapter.stableName);
            QCOMPARE(Cell(d.TablePorts, 2, d.ColumnState), QString());
            QCOMPARE(Cell(d.TablePorts, 0, d.ColumnDevice),
                     DefaultPortDeviceName(1) + " (the system's own)");
            QCOMPARE(Cell(d.TablePorts, 1, d.ColumnState), QString("not present"));

            // Choosing a device that serves a port offers that port.
            d.TableDevices->selectRow(RowOf(d.TableDevices, Adapter.path));
            QCOMPARE(d.ComboBoxPort->currentText(), QString("COM3"));
        });
    }

    void assigningWritesTheStableNameWhereThereIsOne_data()
    {
        QTest::addColumn<SerialDevice>("device");
        QTest::addColumn<QString>("stored");
        QTest::newRow("stable name") << Adapter << Adapter.stableName;
        QTest::newRow("path only") << Plain << Plain.path;
    }

    void assigningWritesTheStableNameWhereThereIsOne()
    {
        QFETCH(SerialDevice, device);
        QFETCH(QString, stored);
        Window w;
        w.devices = {BuiltIn, Adapter, Plain};
        w.InDialog([&](TSerialPortsDialog& d) {
            QVERIFY(!d.ButtonAssign->isEnabled());
            d.TableDevices->selectRow(RowOf(d.TableDevices, device.path));
            d.ComboBoxPort->setCurrentText("COM5");
            QTest::mouseClick(d.ButtonAssign, Qt::LeftButton);
            QCOMPARE(Cell(d.TableDevices, RowOf(d.TableDevices, device.path), d.ColumnPorts),
                     QString("COM5"));
            QCOMPARE(Cell(d.TablePorts, 4, d.ColumnDevice), stored);
            QVERIFY(d.LabelResult->text().contains("COM5 is now " + stored));
        });
        QCOMPARE(Store()->value("PortDevice5").toString(), stored);
        // The window's own settings stay as they were.
        w.form.reset();
        QCOMPARE(Store()->value("PortDevice5").toString(), stored);
    }

    void removingAnAssignment()
    {
        Store()->setValue("PortDevice2", Plain.path);
        Window w;
        w.devices = {BuiltIn, Plain};
        w.InDialog([](TSerialPortsDialog& d) {
            QVERIFY(!d.ButtonRemove->isEnabled());
            d.TablePorts->selectRow(0); // COM1 has the system's own device: nothing to remove
            QVERIFY(!d.ButtonRemove->isEnabled());
            d.TablePorts->selectRow(1);
            QVERIFY(d.ButtonRemove->isEnabled());
            QTest::mouseClick(d.ButtonRemove, Qt::LeftButton);
            QCOMPARE(Cell(d.TablePorts, 1, d.ColumnDevice),
                     DefaultPortDeviceName(2) + " (the system's own)");
            QCOMPARE(Cell(d.TableDevices, RowOf(d.TableDevices, Plain.path), d.ColumnPorts),
                     QString());
            QVERIFY(!d.ButtonRemove->isEnabled());
        });
        QVERIFY(!Store()->contains("PortDevice2"));
    }

    void testOpensTheDeviceAndSaysHowItWent()
    {
#ifdef Q_OS_WIN
        QSKIP("a pseudo-terminal stands for the device present");
#else
        PseudoTerminal line;
        QVERIFY(line.IsOpen());
        Window w;
        const SerialDevice present{line.SlavePath(), "", "pseudo-terminal", "", ""};
        w.devices = {present};
        w.InDialog([&](TSerialPortsDialog& d) {
            d.TableDevices->selectRow(RowOf(d.TableDevices, present.path));
            QTest::mouseClick(d.ButtonTest, Qt::LeftButton);
            QTRY_COMPARE(d.LabelResult->text(), present.path + ": opened");
        });
        // The trial leaves the device closed for the link.
        QVERIFY(!w.port->IsOpen());
#endif
    }

    void testSaysWhyADeviceDidNotOpen()
    {
        Window w;
        const SerialDevice gone{"/dev/ttyQuorvaneGone0", "", "pulled out", "", ""};
        w.devices = {Plain, gone};
        w.InDialog([&](TSerialPortsDialog& d) {
            d.TableDevices->selectRow(RowOf(d.TableDevices, gone.path));
            QTest::mouseClick(d.ButtonTest, Qt::LeftButton);
            // Where opening goes on in the background, the buttons wait for its end.
            QTRY_VERIFY(d.ButtonTest->isEnabled());
            QVERIFY(d.ButtonTestNetwork->isEnabled());
            QVERIFY(d.LabelResult->text().startsWith(gone.path + ": "));
            QVERIFY2(!d.LabelResult->text().endsWith("opened"), qPrintable(d.LabelResult->text()));
        });
    }

    void aPortTheLinkHasOpenIsInUse()
    {
        const SerialDevice linked{"/dev/ttyFAKE0", "", "the link's", "", ""};
        Store()->setValue("PortDevice1", linked.path);
        Window w;
        w.devices = {linked, Plain};
        w.form->SetComPortIndex(1);
        w.form->QueueFrame(UBarco::BuildCommand(1, UBarco::Cmd::KeyAdjust, 0, 0, 0, 0));
        QVERIFY(w.port->IsOpen());
        w.InDialog([&](TSerialPortsDialog& d) {
            const int row = RowOf(d.TableDevices, linked.path);
            QCOMPARE(Cell(d.TableDevices, row, d.ColumnPorts), QString("COM1, in use"));
            QCOMPARE(Cell(d.TablePorts, 0, d.ColumnState), QString("in use by the link"));
            d.TableDevices->selectRow(row);
            QTest::mouseClick(d.ButtonTest, Qt::LeftButton);
            QCOMPARE(d.LabelResult->text(),
                     QString("/dev/ttyFAKE0: in use, the link has it open as COM1."));

            // A new device for COM1 waits until the port is next opened.
            d.TableDevices->selectRow(RowOf(d.TableDevices, Plain.path));
            d.ComboBoxPort->setCurrentText("COM1");
            QTest::mouseClick(d.ButtonAssign, Qt::LeftButton);
            QCOMPARE(Cell(d.TablePorts, 0, d.ColumnDevice), Plain.path);
            QCOMPARE(Cell(d.TablePorts, 0, d.ColumnState),
                     QString("in use by the link on /dev/ttyFAKE0 until it is next opened"));
            QVERIFY(d.LabelResult->text().contains("keeps /dev/ttyFAKE0 open"));
        });
        QCOMPARE(Store()->value("PortDevice1").toString(), Plain.path);
        QVERIFY(w.port->IsOpen());
        QCOMPARE(w.port->openAttempts, 1);
    }

    void refreshShowsDevicesThatCameAndWent()
    {
        Window w;
        w.devices = {BuiltIn, Plain};
        w.InDialog([&](TSerialPortsDialog& d) {
            d.TableDevices->selectRow(RowOf(d.TableDevices, Plain.path));
            w.devices = {Adapter, Plain}; // the adapter plugged in, the built-in port gone
            QTest::mouseClick(d.ButtonRefresh, Qt::LeftButton);
            QCOMPARE(d.TableDevices->rowCount(), 2);
            QCOMPARE(RowOf(d.TableDevices, BuiltIn.path), -1);
            QVERIFY(RowOf(d.TableDevices, Adapter.path) >= 0);
            QCOMPARE(Cell(d.TablePorts, 0, d.ColumnState), QString("not present"));
            // The chosen device stays chosen.
            QCOMPARE(d.TableDevices->currentRow(), RowOf(d.TableDevices, Plain.path));
            QVERIFY(d.ButtonTest->isEnabled());
        });
    }
};

QTEST_MAIN(TestSerialPorts)
#include "test_serialports.moc"
