// "Tools", "Serial ports...": the devices present and the ports they serve, assigning and
// removing a port's device, the trial opening, a port the link has open, and refreshing, all
// through the real window and its dialog.

#include "ConfigHome.h"
#include "FakeCommPortDriver.h"
#include "FMain.h"
#include "Line.h"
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
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace
{

using DialogStep = std::function<void(TSerialPortsDialog&)>;

// The system's own device of COM1.
const SerialDevice BuiltIn{DefaultPortDeviceName(1), "", "built-in", "", ""};
// Adapter fills all five fields in order: path, stable name, description, manufacturer, serial
// number. Its path and stable name differ, so a test can tell which of the two was written or
// shown.
const SerialDevice Adapter{"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_FT232R_A10K1ABC-if00-port0",
                           "FT232R USB UART", "FTDI", "A10K1ABC"};
// Has no stable name, so an assignment of this device has only its path to store.
const SerialDevice Plain{"/dev/ttyACM0", "", "USB serial", "", ""};

// Each call hands out a settings object of its own. In a statement such as Store()->setValue(...)
// that object dies at the end of the statement, and QSettings writes its pending changes on
// destruction, so a Window built afterwards finds the value.
std::unique_ptr<QSettings> Store()
{
    return ProgramSettings();
}

QString Cell(const QTableWidget* table, int row, int column)
{
    // QTableWidget gives null for a cell that never had an item. Such a cell reads as empty text
    // here, so comparing with QString() passes for a missing item and for a blank one.
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

// Finds a device by its exact path, since the tests do not rely on the order of the table's rows.
// Returns -1 when no row has that path, which the refresh test uses to show that a device has
// gone.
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
    // Read anew each time the form asks for the list, so a test may change it while the dialog is
    // open and then refresh.
    QList<SerialDevice> devices;
    DialogStep step;
    // The form takes ownership through the options; this pointer only lets the test look at the
    // port and feed it, and is good as long as form lives.
    FakeCommPortDriver* port = new FakeCommPortDriver;
    // Declared last and so destroyed first: the handlers given to the form use devices and step,
    // which must outlive it.
    std::unique_ptr<TFormMain> form;

    // The handlers capture this, so a Window has to stay where it was built and must not be moved.
    Window()
    {
        TFormMainOptions options;
        options.port.reset(port);
        // Messages are swallowed, so none can stop a test and wait for an answer.
        options.message = [](TMessageKind, const QString&) {};
        options.listSerialDevices = [this] { return devices; };
        // Takes the place of showing the dialog to a user. step is looked up at the call, not
        // here, so InDialog can set it after the form exists; it must be set before the action is
        // triggered.
        options.showSerialPorts = [this](TSerialPortsDialog& dialog) { step(dialog); };
        form = std::make_unique<TFormMain>(std::move(options));
        // With the send tick and the startup timer stopped, neither acts in the middle of a test;
        // the tests queue their frames themselves.
        form->Line->StopSendTick();
        form->TimerStartup->stop();
    }
    // Opens "Tools", "Serial ports..." and does step in the dialog before it closes.
    void InDialog(const DialogStep& action)
    {
        int shown = 0;
        // Captures shown and action by reference, so this step holds only for the duration of the
        // InDialog call.
        step = [&](TSerialPortsDialog& dialog) {
            ++shown;
            action(dialog);
        };
        // The handler has to run within trigger(), because the count is checked directly after it.
        form->SerialPorts1->trigger();
        // Without this count a menu item that opened nothing would skip the checks in the action
        // and the test would still pass.
        QCOMPARE(shown, 1);
    }
};

} // namespace

// Lets SerialDevice be a column type in the test data, for addColumn and QFETCH. The macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(SerialDevice)

class TestSerialPorts : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;

private slots:
    // When this fails, Qt Test skips the test functions, so none of them runs without the
    // temporary configuration home.
    void initTestCase() { QVERIFY(configHome.IsValid()); }

    // Qt Test calls this before each test function and again before each data row, so a PortDevice
    // entry left by one row cannot change what the next one sees.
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
        // The ampersand marks the shortcut letter and is not part of the visible caption, so it is
        // taken out before comparing.
        QCOMPARE(w.form->SerialPorts1->text().remove('&'), QString("Serial ports..."));
    }

    void devicesShowWhatTheySayAndTheirPorts()
    {
        // Stored before the window is built and by stable name, while the device is listed under
        // its path: the dialog has to match the two to show COM3 beside the adapter.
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

            // One row for each port in ascending order, so a port's row is its number less one:
            // COM3 is row 2 and COM1 is row 0.
            QCOMPARE(d.TablePorts->rowCount(), 16);
            QCOMPARE(Cell(d.TablePorts, 2, d.ColumnPort), QString("COM3"));
            QCOMPARE(Cell(d.TablePorts, 2, d.ColumnDevice), Adapter.stableName);
            QCOMPARE(Cell(d.TablePorts, 2, d.ColumnPortDescription), Adapter.description);
            QCOMPARE(Cell(d.TablePorts, 2, d.ColumnState), QString());
            QCOMPARE(Cell(d.TablePorts, 0, d.ColumnDevice),
                     DefaultPortDeviceName(1) + " (the system's own)");
            QCOMPARE(Cell(d.TablePorts, 0, d.ColumnPortDescription), BuiltIn.description);
            // COM2 has no assignment, and its default device is not among the three listed, so it
            // has a state but no description to show.
            QCOMPARE(Cell(d.TablePorts, 1, d.ColumnState), QString("not present"));
            QCOMPARE(Cell(d.TablePorts, 1, d.ColumnPortDescription), QString());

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
            // No device is chosen when the dialog opens, so there is nothing to assign yet.
            QVERIFY(!d.ButtonAssign->isEnabled());
            d.TableDevices->selectRow(RowOf(d.TableDevices, device.path));
            // Set after the device, because choosing a device that already serves a port moves
            // this box to that port.
            d.ComboBoxPort->setCurrentText("COM5");
            QTest::mouseClick(d.ButtonAssign, Qt::LeftButton);
            QCOMPARE(Cell(d.TableDevices, RowOf(d.TableDevices, device.path), d.ColumnPorts),
                     QString("COM5"));
            QCOMPARE(Cell(d.TablePorts, 4, d.ColumnDevice), stored);
            QVERIFY(d.LabelResult->text().contains("COM5 is now " + stored));
        });
        // Checked while the window still exists: the assignment is in the store as soon as it is
        // made, not only when the window closes.
        QCOMPARE(Store()->value("PortDevice5").toString(), stored);
        // The window's own settings stay as they were.
        w.form.reset();
        QCOMPARE(Store()->value("PortDevice5").toString(), stored);
    }

    // Enter in the network server field assigns the address typed, not the device chosen above.
    void enterInTheNetworkFieldAssignsTheAddress()
    {
        Window w;
        w.devices = {BuiltIn, Adapter};
        w.InDialog([&](TSerialPortsDialog& d) {
            // The step gets a dialog that it shows itself where visibility or focus matters; here
            // isVisible() is checked after Enter.
            d.show();
            d.TableDevices->selectRow(RowOf(d.TableDevices, Adapter.path));
            d.ComboBoxPort->setCurrentText("COM3");
            d.EditNetworkAddress->setFocus();
            d.EditNetworkAddress->setText("tcp://127.0.0.1:4001");
            // In a QDialog, Enter can also press a default button. With the adapter chosen, an
            // assignment from the table would store its stable name, so finding the address in the
            // row of COM3 tells the two apart.
            QTest::keyClick(d.EditNetworkAddress, Qt::Key_Return);
            QVERIFY(d.isVisible()); // Enter does not close the dialog either
            QCOMPARE(Cell(d.TablePorts, 2, d.ColumnDevice), QString("tcp://127.0.0.1:4001"));
        });
        QCOMPARE(Store()->value("PortDevice3").toString(), QString("tcp://127.0.0.1:4001"));
    }

    void removingAnAssignment()
    {
        Store()->setValue("PortDevice2", Plain.path);
        Window w;
        w.devices = {BuiltIn, Plain};
        w.InDialog([](TSerialPortsDialog& d) {
            // No port row is chosen yet.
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
            // COM2 is back on its default device, so the button goes off again just as it was for
            // COM1.
            QVERIFY(!d.ButtonRemove->isEnabled());
        });
        // The key itself must be gone; an entry with empty text would fail here.
        QVERIFY(!Store()->contains("PortDevice2"));
    }

    void testOpensTheDeviceAndSaysHowItWent()
    {
#ifdef Q_OS_WIN
        QSKIP("a pseudo-terminal stands for the device present");
#else
        // Kept alive for the whole test, since the device behind SlavePath() depends on it.
        PseudoTerminal line;
        QVERIFY(line.IsOpen());
        Window w;
        const SerialDevice present{line.SlavePath(), "", "pseudo-terminal", "", ""};
        w.devices = {present};
        w.InDialog([&](TSerialPortsDialog& d) {
            d.TableDevices->selectRow(RowOf(d.TableDevices, present.path));
            QTest::mouseClick(d.ButtonTest, Qt::LeftButton);
            // The result may come only after the opening has gone on in the background, so this
            // keeps processing events and comparing until the text matches or the wait runs out.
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
            // The reason for the failure differs between systems, so only the device's name in
            // front is fixed, and the text must not end like that of a successful opening.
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
        // The port opens when a frame is sent, so queueing one gives the link an open port before
        // the dialog looks at it.
        w.form->Line->QueueFrame(UBarco::BuildCommand(1, UBarco::Cmd::KeyAdjust, 0, 0, 0, 0));
        QVERIFY(w.port->IsOpen());
        w.InDialog([&](TSerialPortsDialog& d) {
            const int row = RowOf(d.TableDevices, linked.path);
            QCOMPARE(Cell(d.TableDevices, row, d.ColumnPorts), QString("COM1, in use"));
            QCOMPARE(Cell(d.TablePorts, 0, d.ColumnState), QString("in use by the link"));
            d.TableDevices->selectRow(row);
            QTest::mouseClick(d.ButtonTest, Qt::LeftButton);
            // Compared at once, without waiting: for a device the link holds, the answer comes
            // straight from the click. The port must still be open after the dialog, so the trial
            // has not disturbed the link.
            QCOMPARE(d.LabelResult->text(),
                     QString("/dev/ttyFAKE0: in use, the link has it open as COM1."));
        });
        QVERIFY(w.port->IsOpen());
    }

    // A new device for the port the link has open closes it there and then: the next frame opens
    // the new device. Another port's new device leaves the link alone.
    void newDeviceForTheLinksPortClosesIt_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("device"); // PortDevice<n> afterwards; empty: none
        QTest::addColumn<QString>("said");   // the dialog's first sentence
        QTest::addColumn<bool>("closed");

        QTest::newRow("a serial device")
            << "assign"
            << "COM1" << Plain.path << "COM1 is now " + Plain.path + "." << true;
        QTest::newRow("a network address") << "network"
                                           << "COM1"
                                           << "tcp://127.0.0.1:4001"
                                           << "COM1 is now tcp://127.0.0.1:4001." << true;
        QTest::newRow("the system's own again")
            << "remove"
            << "COM1"
            << ""
            << "COM1 is the system's " + DefaultPortDeviceName(1) + " again." << true;
        // The link is on COM1, so a new device for COM2 must leave the port open and add no
        // closing sentence.
        QTest::newRow("another port")
            << "assign"
            << "COM2" << Plain.path << "COM2 is now " + Plain.path + "." << false;
        // COM1 already has this device. Assigning it again is confirmed to the user but closes
        // nothing.
        QTest::newRow("the same device") << "assign"
                                         << "COM1"
                                         << "/dev/ttyFAKE0"
                                         << "COM1 is now /dev/ttyFAKE0." << false;
    }

    void newDeviceForTheLinksPortClosesIt()
    {
        QFETCH(QString, action);
        QFETCH(QString, port);
        QFETCH(QString, device);
        QFETCH(QString, said);
        QFETCH(bool, closed);
        const SerialDevice linked{"/dev/ttyFAKE0", "", "the link's", "", ""};
        Store()->setValue("PortDevice1", linked.path);
        Window w;
        w.devices = {linked, Plain};
        w.form->SetComPortIndex(1);
        const QByteArray frame = UBarco::BuildCommand(1, UBarco::Cmd::KeyAdjust, 0, 0, 0, 0);
        w.form->Line->QueueFrame(frame);
        w.port->Receive(QByteArray(1, 0x06));
        w.InDialog([&](TSerialPortsDialog& d) {
            // Set before a device is chosen. Plain serves no port, so choosing it leaves COM2
            // standing in the row "another port"; the linked device serves COM1, which is the port
            // wanted in its row anyway.
            d.ComboBoxPort->setCurrentText(port);
            if (action == "remove") {
                d.TablePorts->selectRow(0);
                QTest::mouseClick(d.ButtonRemove, Qt::LeftButton);
            } else if (action == "network") {
                d.EditNetworkAddress->setText(device);
                QTest::mouseClick(d.ButtonAssignNetwork, Qt::LeftButton);
            } else {
                d.TableDevices->selectRow(RowOf(d.TableDevices, device));
                QTest::mouseClick(d.ButtonAssign, Qt::LeftButton);
            }
            const QString closing = " The link has closed /dev/ttyFAKE0 and opens " +
                                    (device.isEmpty() ? DefaultPortDeviceName(1) : device) +
                                    " with its next frame.";
            QCOMPARE(d.LabelResult->text(), closed ? said + closing : said);
            QCOMPARE(w.port->IsOpen(), !closed);
            // Compares two truth values: COM1 must be shown as in use exactly when the port stayed
            // open.
            QCOMPARE(Cell(d.TablePorts, 0, d.ColumnState) == "in use by the link", !closed);
        });
        // mid(3) cuts off "COM", so "COM2" gives the key PortDevice2. After a removal the key is
        // missing and reads as empty text, which equals the empty device of that row.
        QCOMPARE(Store()->value("PortDevice" + port.mid(3)).toString(), device);
        // The log must hold this line when the link's port was closed and must not hold it
        // otherwise.
        QCOMPARE(w.form->MemoLog->toPlainText().contains(
                     "PORT: closed /dev/ttyFAKE0, COM1 "
                     "assigned to " +
                     (device.isEmpty() ? DefaultPortDeviceName(1) : device)),
                 closed);

        w.form->Line->QueueFrame(frame);
        // The first frame made one attempt. The second makes another only if the port was closed
        // in between; otherwise it goes out through the port still open. Both frames are written
        // either way, and the port number stays 1.
        QCOMPARE(w.port->openAttempts, closed ? 2 : 1);
        QCOMPARE(w.port->written, QByteArrayList({frame, frame}));
        QCOMPARE(w.port->OpenPortNumber(), 1);
    }

    // The system lists only the serial devices it knows of; a device assigned by a name that
    // exists is there all the same.
    void assignedDeviceIsPresentWhenItsNameIs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("state");
        QTest::newRow("pseudo-terminal") << "pty"
                                         << "";
        QTest::newRow("link to a pseudo-terminal") << "link"
                                                   << "";
        QTest::newRow("name that leads nowhere") << "gone"
                                                 << "not present";
    }
    void assignedDeviceIsPresentWhenItsNameIs()
    {
#ifdef Q_OS_WIN
        QSKIP("a pseudo-terminal stands for a device present only where the system makes them");
#else
        QFETCH(QString, kind);
        QFETCH(QString, state);
        PseudoTerminal line;
        QVERIFY(line.IsOpen());
        QTemporaryDir dir;
        const QString link = dir.filePath("projectors");
        // Makes a symbolic link in the temporary directory that points to the pseudo-terminal.
        QVERIFY(QFile::link(line.SlavePath(), link));
        // The last choice is a name in the fresh directory where nothing was created, so it leads
        // nowhere.
        const QString device = kind == "pty"    ? line.SlavePath()
                               : kind == "link" ? link
                                                : dir.filePath("gone");
        Store()->setValue("PortDevice4", device);
        Window w;
        // The assigned device is left out of the list on purpose: only its name can show that it
        // is present.
        w.devices = {BuiltIn};
        w.InDialog([&](TSerialPortsDialog& d) {
            QCOMPARE(Cell(d.TablePorts, 3, d.ColumnDevice), device);
            QCOMPARE(Cell(d.TablePorts, 3, d.ColumnState), state);
        });
#endif
    }

    // The tables fill their width and the buttons hold their captions, also after the tables were
    // filled again.
    void tablesFillTheirWidthAndButtonsTheirCaptions()
    {
        Window w;
        w.devices = {BuiltIn, Plain};
        const auto check = [](TSerialPortsDialog& d, const char* after) {
            // The header's length is the sum of its column widths. When it is less than the
            // viewport's width, an empty strip is left at the right.
            for (const QTableWidget* table : {d.TableDevices, d.TablePorts})
                QVERIFY2(table->horizontalHeader()->length() >= table->viewport()->width(),
                         qPrintable(table->accessibleName() + " after " + after));
            for (const QPushButton* button : d.findChildren<QPushButton*>()) {
                const QFontMetrics metrics = button->fontMetrics();
                // The width the caption needs: its text without the shortcut mark, plus the icon
                // if there is one.
                const int caption = metrics.horizontalAdvance(QString(button->text()).remove('&')) +
                                    (button->icon().isNull() ? 0 : button->iconSize().width());
                // Leaves at least two average characters of room beside the caption. With a
                // caption of 60 pixels and an average character of 7, the button must be at least
                // 74 wide.
                QVERIFY2(button->width() - caption >= 2 * metrics.averageCharWidth(),
                         qPrintable(button->text()));
            }
        };
        w.InDialog([&](TSerialPortsDialog& d) {
            d.show();
            // The layout settles the real widths only once the dialog is on the screen, so
            // measuring has to wait for that.
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            check(d, "opening");
            QTest::mouseClick(d.ButtonRefresh, Qt::LeftButton);
            check(d, "Refresh");
            d.TableDevices->selectRow(RowOf(d.TableDevices, Plain.path));
            QTest::mouseClick(d.ButtonAssign, Qt::LeftButton);
            check(d, "Assign");
            d.close();
        });
    }

    void refreshShowsDevicesThatCameAndWent()
    {
        Window w;
        w.devices = {BuiltIn, Plain};
        w.InDialog([&](TSerialPortsDialog& d) {
            d.TableDevices->selectRow(RowOf(d.TableDevices, Plain.path));
            // Changes the list behind the open dialog; the tables show it only after Refresh asks
            // for the devices again.
            w.devices = {Adapter, Plain}; // the adapter plugged in, the built-in port gone
            QTest::mouseClick(d.ButtonRefresh, Qt::LeftButton);
            QCOMPARE(d.TableDevices->rowCount(), 2);
            QCOMPARE(RowOf(d.TableDevices, BuiltIn.path), -1);
            QVERIFY(RowOf(d.TableDevices, Adapter.path) >= 0);
            // COM1 has no assignment and depends on the built-in device, which has just left the
            // list.
            QCOMPARE(Cell(d.TablePorts, 0, d.ColumnState), QString("not present"));
            // The chosen device stays chosen.
            QCOMPARE(d.TableDevices->currentRow(), RowOf(d.TableDevices, Plain.path));
            QVERIFY(d.ButtonTest->isEnabled());
        });
    }
};

// Supplies a main() with the QApplication that widgets need and runs the private slots as tests.
// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestSerialPorts)
#include "test_serialports.moc"
