#include "ConfiguredCommPortDriver.h"

#include "NetworkCommPorts.h"
#include "NetworkPortAddress.h"
#include "SerialCommPortDriver.h"
#include "SettingsStore.h"

#include <QSettings>

ConfiguredCommPortDriver::ConfiguredCommPortDriver(QObject* parent, int receiveGatherMs)
    : CommPortDriver(parent), Received(new ReceiveCoalescer(receiveGatherMs, this))
{
    connect(Received, &ReceiveCoalescer::Chunk, this, &CommPortDriver::ReceiveData);
}

ConfiguredCommPortDriver::~ConfiguredCommPortDriver() = default;

bool ConfiguredCommPortDriver::Busy() const
{
    return Port && (Port->IsOpen() || Port->IsOpening());
}

void ConfiguredCommPortDriver::SetDeviceText(const QString& deviceText)
{
    GivenDeviceText = deviceText;
}

void ConfiguredCommPortDriver::SetPortNumber(int n)
{
    if (!Busy())
        PortNumber = n;
}

bool ConfiguredCommPortDriver::Open()
{
    if (Busy())
        return Port->Open();
    Received->Discard();
    const QString deviceText = GivenDeviceText.isEmpty()
                                   ? PortDeviceName(PortNumber, *OpenSettingsStore())
                                   : GivenDeviceText;
    // A network port that has just failed keeps its failure for this Open() to report.
    if (!Port || deviceText != PortDeviceText) {
        if (!NetworkPortAddress::IsNetworkText(deviceText)) {
            auto* serial = new SerialCommPortDriver;
            Use(serial, deviceText);
            Serial = serial;
        } else {
            Use(CreateNetworkCommPortDriver(deviceText), deviceText);
        }
    }
    Port->SetPortNumber(PortNumber);
    // A serial device opens the device text read here; a network port knows its address.
    return Serial ? Serial->OpenDevice(deviceText) : Port->Open();
}

void ConfiguredCommPortDriver::Use(CommPortDriver* port, const QString& deviceText)
{
    Port.reset(port);
    Serial = nullptr;
    PortDeviceText = deviceText;
    connect(port, &CommPortDriver::ReceiveData, Received, &ReceiveCoalescer::Add);
    connect(port, &CommPortDriver::DeviceLost, this, &ConfiguredCommPortDriver::PortLost);
    connect(port, &CommPortDriver::Notice, this, &CommPortDriver::Notice);
}

void ConfiguredCommPortDriver::PortLost(const QString& reason)
{
    // The bytes that came before the device went away are delivered before the loss is told.
    Received->Flush();
    emit DeviceLost(reason);
}

bool ConfiguredCommPortDriver::IsOpen() const
{
    return Port && Port->IsOpen();
}

bool ConfiguredCommPortDriver::IsOpening() const
{
    return Port && Port->IsOpening();
}

void ConfiguredCommPortDriver::Write(const QByteArray& bytes)
{
    if (Port)
        Port->Write(bytes);
}

void ConfiguredCommPortDriver::Close()
{
    if (Port)
        Port->Close();
    Received->Discard();
}

int ConfiguredCommPortDriver::OpenPortNumber() const
{
    return Port ? Port->OpenPortNumber() : 0;
}

QString ConfiguredCommPortDriver::OpenDeviceName() const
{
    return Port ? Port->OpenDeviceName() : QString();
}

QString ConfiguredCommPortDriver::OpenFailure() const
{
    return Port ? Port->OpenFailure() : QString();
}
