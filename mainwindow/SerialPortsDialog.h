#pragma once

// "Tools", "Serial ports...": the serial devices the system has now, which of the ports COM1 to
// COM16 each one serves (the settings values "PortDevice<n>"), and a trial opening with the line
// settings. Assigning a device to a port writes its stable name where it has one, so that the
// port keeps its device when the adapter is plugged into another socket. A port the link has
// open on another device is closed by the link, which opens the new device with its next frame. A
// port may also be given the address of a network serial server (tcp://HOST:PORT or
// rfc2217://HOST:PORT), and that address tried. A trial opens through the same port driver as the
// link, in the background where opening takes time, and says how it went once the port tells;
// one trial runs at a time.

#include "SerialDevices.h"

#include <functional>
#include <QDialog>
#include <QList>

class CommPortDriver;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class SettingsStore;
class QTableWidget;

class TSerialPortsDialog : public QDialog
{
    Q_OBJECT
public:
    using DeviceLister = std::function<QList<SerialDevice>()>;

    TSerialPortsDialog(SettingsStore& settings, const CommPortDriver& link,
                       DeviceLister listDevices, QWidget* parent = nullptr);
    ~TSerialPortsDialog() override;

    // Reads the devices and the assignments again.
    void Refresh();
    // The chosen device to the port chosen in ComboBoxPort.
    void ButtonAssignClick();
    // The chosen row of TablePorts loses its device and falls back to the platform's own one.
    void ButtonRemoveClick();
    // Opens the chosen device with the line settings and says how that went.
    void ButtonTestClick();
    // The network address typed in EditNetworkAddress to the port chosen in ComboBoxPort.
    void ButtonAssignNetworkClick();
    // Connects to the network address typed, in the background, and says how that went.
    void ButtonTestNetworkClick();

    // Columns of TableDevices.
    enum DeviceColumn {
        ColumnPath,
        ColumnStableName,
        ColumnDescription,
        ColumnManufacturer,
        ColumnSerialNumber,
        ColumnPorts,
        DeviceColumnCount
    };
    // Columns of TablePorts.
    // ColumnPortDescription: what the system says of the port's device (on Windows the name that
    // the Device Manager shows), where it is present.
    enum PortColumn {
        ColumnPort,
        ColumnDevice,
        ColumnPortDescription,
        ColumnState,
        PortColumnCount
    };

    QTableWidget* TableDevices = nullptr;
    QComboBox* ComboBoxPort = nullptr;
    QPushButton* ButtonAssign = nullptr;
    QPushButton* ButtonTest = nullptr;
    QPushButton* ButtonRefresh = nullptr;
    QTableWidget* TablePorts = nullptr;
    QPushButton* ButtonRemove = nullptr;
    QLabel* LabelResult = nullptr;
    QLineEdit* EditNetworkAddress = nullptr;
    QPushButton* ButtonAssignNetwork = nullptr;
    QPushButton* ButtonTestNetwork = nullptr;

signals:
    // Port n, which the link has open on another device, was given a new one: the link closes it,
    // so that its next frame opens the new device.
    void LinkDeviceReassigned(int n);

protected:
    // Enter in the network server field assigns the address typed, not the chosen device.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Shows text about the new device of port n; when the link had port n open on another device,
    // adds that the link closes it, and has it closed.
    void ShowNewDevice(int n, const QString& device, QString text, bool linkHadOther);

    const SerialDevice* ChosenDevice() const;
    // The ports whose device is device, as "COM1, COM3".
    QString PortsOf(const SerialDevice& device) const;
    // The device present that deviceName leads to, or null.
    const SerialDevice* ListedDevice(const QString& deviceName) const;
    void FillDevices();
    void FillPorts();
    void UpdateButtons();
    void ShowResult(const QString& text);
    // The address typed, or empty after saying why it is not one.
    QString TypedNetworkAddress();
    // Opens the port of deviceText as the trial of name (the device or address the result line
    // names); success: the words for a trial that opened.
    void StartTrial(const QString& deviceText, const QString& name, const QString& success);
    // Shows result and closes the trial's port.
    void EndTrial(const QString& result);

    SettingsStore& Settings;
    const CommPortDriver& Link;
    DeviceLister ListDevices;
    QList<SerialDevice> Devices;
    // The port of the trial under way, a child of the dialog; null when none is.
    CommPortDriver* Trial = nullptr;
};
