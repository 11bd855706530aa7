#include "SerialPortsDialog.h"

#include "CommPortDriver.h"
#include "CommPortDrivers.h"
#include "DeskSettings.h"
#include "NetworkPortAddress.h"
#include "SettingsStore.h"
#include "StoredPortSettings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{

QString PortName(int n)
{
    return QStringLiteral("COM%1").arg(n);
}

// True when the port device name assigned leads to device, by its path or its stable name.
bool Serves(const QString& assigned, const SerialDevice& device)
{
    return IsSameDevice(assigned, device.path) ||
           (!device.stableName.isEmpty() && IsSameDevice(assigned, device.stableName));
}

// The name a port keeps device under: its stable name where it has one.
QString LastingName(const SerialDevice& device)
{
    return device.stableName.isEmpty() ? device.path : device.stableName;
}

QTableWidget* NewTable(QWidget* parent, const QStringList& headers, const QString& accessibleName)
{
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    // Each column as wide as its contents, and the last one fills the rest, however often the
    // table is filled again.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setTabKeyNavigation(false);
    table->setAccessibleName(accessibleName);
    return table;
}

// A character's room on either side of a button's caption, which the style's own margin does not
// always give.
void GiveCaptionRoom(QPushButton* button)
{
    const int room = 2 * button->fontMetrics().averageCharWidth();
    button->setMinimumWidth(button->sizeHint().width() + room);
}

void SetCell(QTableWidget* table, int row, int column, const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setToolTip(text);
    table->setItem(row, column, item);
}

} // namespace

TSerialPortsDialog::TSerialPortsDialog(SettingsStore& settings, const CommPortDriver& link,
                                       DeviceLister listDevices, QWidget* parent)
    : QDialog(parent), Settings(settings), Link(link), ListDevices(std::move(listDevices))
{
    setWindowTitle(QStringLiteral("Serial ports"));
    resize(760, 560);

    auto* layout = new QVBoxLayout(this);
    auto* devicesLabel = new QLabel(QStringLiteral("&Serial devices present"), this);
    layout->addWidget(devicesLabel);
    TableDevices = NewTable(this,
                            {QStringLiteral("Device"), QStringLiteral("Stable name"),
                             QStringLiteral("Description"), QStringLiteral("Manufacturer"),
                             QStringLiteral("Serial number"), QStringLiteral("Port")},
                            QStringLiteral("Serial devices present"));
    devicesLabel->setBuddy(TableDevices);
#ifdef Q_OS_WIN
    // Windows keeps its ports' names over re-plugging itself: there are no stable names.
    TableDevices->setColumnHidden(ColumnStableName, true);
#endif
    layout->addWidget(TableDevices, 3);

    auto* deviceActions = new QHBoxLayout;
    auto* portLabel = new QLabel(QStringLiteral("Assign to &port"), this);
    deviceActions->addWidget(portLabel);
    ComboBoxPort = new QComboBox(this);
    for (int n = 1; n <= HighestPortNumber; ++n)
        ComboBoxPort->addItem(PortName(n), n);
    ComboBoxPort->setMaxVisibleItems(HighestPortNumber);
    portLabel->setBuddy(ComboBoxPort);
    deviceActions->addWidget(ComboBoxPort);
    ButtonAssign = new QPushButton(QStringLiteral("&Assign"), this);
    deviceActions->addWidget(ButtonAssign);
    ButtonTest = new QPushButton(QStringLiteral("&Test"), this);
    ButtonTest->setToolTip(QStringLiteral("Open the chosen device with the line settings"));
    deviceActions->addWidget(ButtonTest);
    deviceActions->addStretch();
    ButtonRefresh = new QPushButton(QStringLiteral("&Refresh"), this);
    ButtonRefresh->setToolTip(QStringLiteral("Look for devices plugged in or pulled out"));
    deviceActions->addWidget(ButtonRefresh);
    layout->addLayout(deviceActions);

    auto* networkActions = new QHBoxLayout;
    auto* networkLabel = new QLabel(QStringLiteral("Network ser&ver"), this);
    networkActions->addWidget(networkLabel);
    EditNetworkAddress = new QLineEdit(this);
    EditNetworkAddress->setPlaceholderText(
        QStringLiteral("rfc2217://HOST:PORT or tcp://HOST:PORT"));
    EditNetworkAddress->setToolTip(
        QStringLiteral("A serial device server: rfc2217:// takes the line settings from Quorvane, "
                       "tcp:// passes the bytes through with the line set up on the server"));
    networkLabel->setBuddy(EditNetworkAddress);
    networkActions->addWidget(EditNetworkAddress, 1);
    ButtonAssignNetwork = new QPushButton(QStringLiteral("Ass&ign address"), this);
    ButtonAssignNetwork->setToolTip(QStringLiteral("The address to the port chosen above"));
    networkActions->addWidget(ButtonAssignNetwork);
    ButtonTestNetwork = new QPushButton(QStringLiteral("Test a&ddress"), this);
    ButtonTestNetwork->setToolTip(QStringLiteral("Connect to the server with the line settings"));
    networkActions->addWidget(ButtonTestNetwork);
    layout->addLayout(networkActions);

    LabelResult = new QLabel(this);
    LabelResult->setWordWrap(true);
    LabelResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(LabelResult);

    auto* portsLabel = new QLabel(QStringLiteral("P&orts"), this);
    layout->addWidget(portsLabel);
    TablePorts = NewTable(this,
                          {QStringLiteral("Port"), QStringLiteral("Device"),
                           QStringLiteral("Description"), QStringLiteral("State")},
                          QStringLiteral("Ports"));
    portsLabel->setBuddy(TablePorts);
    layout->addWidget(TablePorts, 4);

    auto* bottom = new QHBoxLayout;
    ButtonRemove = new QPushButton(QStringLiteral("Re&move assignment"), this);
    ButtonRemove->setToolTip(
        QStringLiteral("The chosen port goes back to the system's own device of that name"));
    bottom->addWidget(ButtonRemove);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);

    for (QPushButton* button : findChildren<QPushButton*>())
        GiveCaptionRoom(button);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ButtonAssign, &QPushButton::clicked, this, &TSerialPortsDialog::ButtonAssignClick);
    connect(ButtonTest, &QPushButton::clicked, this, &TSerialPortsDialog::ButtonTestClick);
    connect(ButtonRefresh, &QPushButton::clicked, this, &TSerialPortsDialog::Refresh);
    connect(ButtonAssignNetwork, &QPushButton::clicked, this,
            &TSerialPortsDialog::ButtonAssignNetworkClick);
    connect(ButtonTestNetwork, &QPushButton::clicked, this,
            &TSerialPortsDialog::ButtonTestNetworkClick);
    connect(ButtonRemove, &QPushButton::clicked, this, &TSerialPortsDialog::ButtonRemoveClick);
    connect(TableDevices, &QTableWidget::itemSelectionChanged, this, [this] {
        // A device that serves a port offers that port for a new assignment.
        if (const SerialDevice* device = ChosenDevice()) {
            const PortSettings ports = ReadPortSettings(Settings);
            for (int n = 1; n <= HighestPortNumber; ++n) {
                if (Serves(ports.DeviceName(n), *device)) {
                    ComboBoxPort->setCurrentIndex(n - 1);
                    break;
                }
            }
        }
        UpdateButtons();
    });
    connect(TablePorts, &QTableWidget::itemSelectionChanged, this,
            &TSerialPortsDialog::UpdateButtons);

    Refresh();
}

TSerialPortsDialog::~TSerialPortsDialog() = default;

void TSerialPortsDialog::Refresh()
{
    const SerialDevice* chosen = ChosenDevice();
    const QString chosenPath = chosen ? chosen->path : QString();
    const int chosenPort = TablePorts->currentRow();
    Devices = ListDevices();
    FillDevices();
    FillPorts();
    for (int row = 0; row < Devices.size(); ++row) {
        if (Devices.at(row).path == chosenPath)
            TableDevices->selectRow(row);
    }
    if (chosenPort >= 0)
        TablePorts->selectRow(chosenPort);
    UpdateButtons();
}

void TSerialPortsDialog::ButtonAssignClick()
{
    const SerialDevice* device = ChosenDevice();
    if (!device)
        return;
    const int n = ComboBoxPort->currentData().toInt();
    const QString name = LastingName(*device);
    const bool linkHadOther =
        Link.OpenPortNumber() == n && !IsSameDevice(Link.OpenDeviceName(), name);
    Settings.setValue(PortDeviceKey(n), name);
    Settings.sync();
    ShowNewDevice(n, name, QStringLiteral("%1 is now %2.").arg(PortName(n), name), linkHadOther);
}

void TSerialPortsDialog::ShowNewDevice(int n, const QString& device, QString text,
                                       bool linkHadOther)
{
    if (linkHadOther) {
        text += QStringLiteral(" The link has closed %1 and opens %2 with its next frame.")
                    .arg(Link.OpenDeviceName(), device);
        emit LinkDeviceReassigned(n);
    }
    Refresh();
    ShowResult(text);
}

void TSerialPortsDialog::ButtonRemoveClick()
{
    const int n = TablePorts->currentRow() + 1;
    if (n < 1 || !Settings.contains(PortDeviceKey(n)))
        return;
    const QString device = DefaultPortDeviceName(n);
    const bool linkHadOther =
        Link.OpenPortNumber() == n && !IsSameDevice(Link.OpenDeviceName(), device);
    Settings.remove(PortDeviceKey(n));
    Settings.sync();
    ShowNewDevice(n, device,
                  QStringLiteral("%1 is the system's %2 again.").arg(PortName(n), device),
                  linkHadOther);
}

void TSerialPortsDialog::ButtonTestClick()
{
    const SerialDevice* device = ChosenDevice();
    if (!device)
        return;
    if (Link.OpenPortNumber() > 0 && Serves(Link.OpenDeviceName(), *device)) {
        ShowResult(QStringLiteral("%1: in use, the link has it open as %2.")
                       .arg(device->path, PortName(Link.OpenPortNumber())));
        return;
    }
    StartTrial(LastingName(*device), device->path, QStringLiteral("opened"));
}

QString TSerialPortsDialog::TypedNetworkAddress()
{
    const QString address = EditNetworkAddress->text().trimmed();
    if (NetworkPortAddress::Parse(address))
        return address;
    ShowResult(QStringLiteral("\"%1\" is not a network address: type rfc2217://HOST:PORT or "
                              "tcp://HOST:PORT.")
                   .arg(address));
    return {};
}

void TSerialPortsDialog::ButtonAssignNetworkClick()
{
    const QString address = TypedNetworkAddress();
    if (address.isEmpty())
        return;
    const int n = ComboBoxPort->currentData().toInt();
    const bool linkHadOther = Link.OpenPortNumber() == n && Link.OpenDeviceName() != address;
    Settings.setValue(PortDeviceKey(n), address);
    Settings.sync();
    ShowNewDevice(n, address, QStringLiteral("%1 is now %2.").arg(PortName(n), address),
                  linkHadOther);
}

void TSerialPortsDialog::ButtonTestNetworkClick()
{
    const QString address = TypedNetworkAddress();
    if (address.isEmpty())
        return;
    if (Link.OpenPortNumber() > 0 && Link.OpenDeviceName() == address) {
        ShowResult(QStringLiteral("%1: in use, the link has it open as %2.")
                       .arg(address, PortName(Link.OpenPortNumber())));
        return;
    }
    StartTrial(address, address,
               NetworkPortAddress::Parse(address)->Protocol == NetworkPortAddress::Kind::Rfc2217
                   ? QStringLiteral("connected; COM port control agreed, line settings sent")
                   : QStringLiteral("connected"));
}

void TSerialPortsDialog::StartTrial(const QString& deviceText, const QString& name,
                                    const QString& success)
{
    Trial = CreateCommPortDriver(deviceText).release();
    Trial->setParent(this);
    connect(Trial, &CommPortDriver::Opened, this,
            [this, result = QStringLiteral("%1: %2").arg(name, success)] { EndTrial(result); });
    connect(Trial, &CommPortDriver::OpenFailed, this, &TSerialPortsDialog::EndTrial);
    // Said first: a port that opens or fails at once has ended the trial when Open() returns.
    ShowResult(QStringLiteral("%1: %2...")
                   .arg(name, NetworkPortAddress::IsNetworkText(name) ? QStringLiteral("connecting")
                                                                      : QStringLiteral("opening")));
    UpdateButtons();
    Trial->Open();
}

void TSerialPortsDialog::EndTrial(const QString& result)
{
    ShowResult(result);
    Trial->Close();
    // The port is still telling its end: it goes once that is over.
    Trial->deleteLater();
    Trial = nullptr;
    UpdateButtons();
}

void TSerialPortsDialog::keyPressEvent(QKeyEvent* event)
{
    // As the dialog takes Enter: alone, or the keypad's.
    const bool enter = (event->key() == Qt::Key_Return && event->modifiers() == Qt::NoModifier) ||
                       (event->key() == Qt::Key_Enter &&
                        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier);
    if (enter && focusWidget() == EditNetworkAddress) {
        ButtonAssignNetwork->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

const SerialDevice* TSerialPortsDialog::ChosenDevice() const
{
    const QList<QTableWidgetItem*> chosen = TableDevices->selectedItems();
    if (chosen.isEmpty())
        return nullptr;
    const int row = chosen.first()->row();
    return row < Devices.size() ? &Devices.at(row) : nullptr;
}

QString TSerialPortsDialog::PortsOf(const SerialDevice& device) const
{
    const PortSettings assigned = ReadPortSettings(Settings);
    QStringList ports;
    for (int n = 1; n <= HighestPortNumber; ++n) {
        if (Serves(assigned.DeviceName(n), device))
            ports.append(PortName(n));
    }
    if (Link.OpenPortNumber() > 0 && Serves(Link.OpenDeviceName(), device))
        ports.append(QStringLiteral("in use"));
    return ports.join(QStringLiteral(", "));
}

const SerialDevice* TSerialPortsDialog::ListedDevice(const QString& deviceName) const
{
    for (const SerialDevice& device : Devices) {
        if (Serves(deviceName, device))
            return &device;
    }
    return nullptr;
}

void TSerialPortsDialog::FillDevices()
{
    TableDevices->clearContents();
    TableDevices->setRowCount(int(Devices.size()));
    for (int row = 0; row < Devices.size(); ++row) {
        const SerialDevice& device = Devices.at(row);
        SetCell(TableDevices, row, ColumnPath, device.path);
        SetCell(TableDevices, row, ColumnStableName, device.stableName);
        SetCell(TableDevices, row, ColumnDescription, device.description);
        SetCell(TableDevices, row, ColumnManufacturer, device.manufacturer);
        SetCell(TableDevices, row, ColumnSerialNumber, device.serialNumber);
        SetCell(TableDevices, row, ColumnPorts, PortsOf(device));
    }
}

void TSerialPortsDialog::FillPorts()
{
    TablePorts->clearContents();
    TablePorts->setRowCount(HighestPortNumber);
    const PortSettings ports = ReadPortSettings(Settings);
    for (int n = 1; n <= HighestPortNumber; ++n) {
        const int row = n - 1;
        const bool assigned = ports.AssignedDevices.contains(n);
        const QString device = ports.DeviceName(n);
        const SerialDevice* listed = ListedDevice(device);
        QString state;
        if (Link.OpenPortNumber() == n) {
            state = IsSameDevice(Link.OpenDeviceName(), device)
                        ? QStringLiteral("in use by the link")
                        : QStringLiteral("in use by the link on %1 until it is next opened")
                              .arg(Link.OpenDeviceName());
        } else if (NetworkPortAddress::IsNetworkText(device)) {
            state = QStringLiteral("network serial server");
        } else if (!listed && !(assigned && QFileInfo::exists(device))) {
            // The system lists only the serial devices it knows of; a device assigned by its own
            // name, such as a pseudo-terminal or a link to one, is there when its name is.
            state = QStringLiteral("not present");
        }
        SetCell(TablePorts, row, ColumnPort, PortName(n));
        SetCell(TablePorts, row, ColumnDevice,
                assigned ? device : device + QStringLiteral(" (the system's own)"));
        SetCell(TablePorts, row, ColumnPortDescription, listed ? listed->description : QString());
        SetCell(TablePorts, row, ColumnState, state);
    }
}

void TSerialPortsDialog::UpdateButtons()
{
    const bool deviceChosen = ChosenDevice() != nullptr;
    ButtonAssign->setEnabled(deviceChosen);
    ButtonTest->setEnabled(deviceChosen && !Trial);
    ButtonTestNetwork->setEnabled(!Trial);
    const int row = TablePorts->currentRow();
    ButtonRemove->setEnabled(TablePorts->selectionModel()->hasSelection() && row >= 0 &&
                             Settings.contains(PortDeviceKey(row + 1)));
}

void TSerialPortsDialog::ShowResult(const QString& text)
{
    LabelResult->setText(text);
}
