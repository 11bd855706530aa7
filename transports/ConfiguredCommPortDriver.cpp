/*
 * Forwards the port interface to an inner driver, which Open() makes or reuses. The driver's
 * signals end the opening and are passed on, while received bytes go through Received first.
 * Opening covers the time until the driver answers, when IsOpen() is still false.
 */
#include "ConfiguredCommPortDriver.h"

#include "CommPortDrivers.h"

ConfiguredCommPortDriver::ConfiguredCommPortDriver(SettingsReader readSettings, QObject* parent,
                                                   int receiveGatherMs)
    : CommPortDriver(parent), ReadSettings(std::move(readSettings)),
      Received(new ReceiveCoalescer(receiveGatherMs, this))
{
    connect(Received, &ReceiveCoalescer::Chunk, this, &CommPortDriver::ReceiveData);
}

ConfiguredCommPortDriver::~ConfiguredCommPortDriver() = default;

void ConfiguredCommPortDriver::SetPortNumber(int n)
{
    if (!Opening && !IsOpen())
        PortNumber = n;
}

void ConfiguredCommPortDriver::Open()
{
    if (Opening || IsOpen())
        return;
    // Bytes gathered from an earlier connection must not turn up in the new one.
    Received->Discard();
    const QString deviceText = ReadSettings().DeviceName(PortNumber);
    if (!Port || deviceText != PortDeviceText)
        Use(CreateCommPortDriver(deviceText), deviceText);
    Port->SetPortNumber(PortNumber);
    // Set before the call, because a driver may emit within Open(). Set afterwards, it would stay
    // true and block every later Open() until Close().
    Opening = true;
    Port->Open();
}

void ConfiguredCommPortDriver::Use(std::unique_ptr<CommPortDriver> port, const QString& deviceText)
{
    // This destroys the former driver and its connections with it; Open() gets here only while
    // that driver is neither open nor opening.
    Port = std::move(port);
    PortDeviceText = deviceText;
    connect(Port.get(), &CommPortDriver::Opened, this, &ConfiguredCommPortDriver::PortOpened);
    connect(Port.get(), &CommPortDriver::OpenFailed, this,
            &ConfiguredCommPortDriver::PortOpenFailed);
    connect(Port.get(), &CommPortDriver::ReceiveData, Received, &ReceiveCoalescer::Add);
    connect(Port.get(), &CommPortDriver::DeviceLost, this, &ConfiguredCommPortDriver::PortLost);
    connect(Port.get(), &CommPortDriver::Notice, this, &CommPortDriver::Notice);
}

void ConfiguredCommPortDriver::PortOpened()
{
    Opening = false;
    emit Opened();
}

void ConfiguredCommPortDriver::PortOpenFailed(const QString& reason)
{
    // Cleared before the signal, so that a receiver can call Open() again at once.
    Opening = false;
    emit OpenFailed(reason);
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

void ConfiguredCommPortDriver::Write(const QByteArray& bytes)
{
    if (Port)
        Port->Write(bytes);
}

void ConfiguredCommPortDriver::Close()
{
    // An opening ended by Close() emits nothing, so no slot would clear this.
    Opening = false;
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
