/*
 * Opens a port number either on its own device, under the line's lock, or through a tunnel to the
 * program that holds that lock, and passes on the signals of the port in use as its own. LineName
 * is set from Open until Release and marks the port as taken into use; Lock stays only with the
 * device, Tunnel exists only for another owner's line. Close and every failure go through Release,
 * after which Open can choose anew.
 */
#include "OwnedLinePort.h"

#include "LineIdentity.h"
#include "LineLock.h"
#include "TunnelPort.h"

// ReadSettings is declared before Device and so takes its copy before readSettings is moved away.
TOwnedLinePort::TOwnedLinePort(ConfiguredCommPortDriver::SettingsReader readSettings,
                               QString program, int receiveGatherMs, QObject* parent)
    : CommPortDriver(parent), ReadSettings(readSettings), Program(std::move(program)),
      Device(new ConfiguredCommPortDriver(std::move(readSettings), this, receiveGatherMs))
{
    Follow(*Device);
}

TOwnedLinePort::~TOwnedLinePort() = default;

void TOwnedLinePort::Follow(CommPortDriver& port)
{
    connect(&port, &CommPortDriver::Opened, this, [this] {
        emit Opened();
        emit HoldingChanged();
    });
    // Release comes before the signal, so that a slot that opens the port again finds LineName
    // empty and is not turned away.
    connect(&port, &CommPortDriver::OpenFailed, this, [this](const QString& reason) {
        Release();
        emit OpenFailed(reason);
    });
    connect(&port, &CommPortDriver::ReceiveData, this, &CommPortDriver::ReceiveData);
    connect(&port, &CommPortDriver::DeviceLost, this, [this](const QString& reason) {
        Release();
        emit DeviceLost(reason);
    });
    connect(&port, &CommPortDriver::Notice, this, &CommPortDriver::Notice);
}

void TOwnedLinePort::SetPortNumber(int n)
{
    // The line's name and the tunnel are made from the number, so it stays fixed while a line is
    // held or being opened.
    if (IsOpen() || !LineName.isEmpty())
        return;
    PortNumber = n;
    Device->SetPortNumber(n);
}

void TOwnedLinePort::Open()
{
    if (!LineName.isEmpty())
        return;
    LineName = LineIdentity(ReadSettings().DeviceName(PortNumber));
    Lock = std::make_unique<TLineLock>(LineName);
    switch (Lock->TryLock()) {
    case TLineLock::TTry::Taken:
        emit LineTaken(LineName);
        Device->Open();
        return;
    case TLineLock::TTry::Failed: {
        const QString reason =
            QStringLiteral("%1: the line cannot be locked: %2").arg(LineName, Lock->Problem());
        // The reason is put together before this, as it reads LineName and Lock, which Release
        // clears.
        Release();
        emit OpenFailed(reason);
        return;
    }
    case TLineLock::TTry::Held:
        break;
    }
    // Another program holds the line: it carries this program's frames.
    Lock.reset();
    Tunnel = new TTunnelPort(TLineLock::SocketName(LineName), Program, this);
    Follow(*Tunnel);
    connect(Tunnel, &TTunnelPort::OwnerLogLine, this, &TOwnedLinePort::OwnerLogLine);
    Tunnel->SetPortNumber(PortNumber);
    Tunnel->Open();
}

bool TOwnedLinePort::IsOpen() const
{
    return Tunnel ? Tunnel->IsOpen() : Device->IsOpen();
}

void TOwnedLinePort::Write(const QByteArray& bytes)
{
    if (Tunnel)
        Tunnel->Write(bytes);
    else
        Device->Write(bytes);
}

void TOwnedLinePort::Close()
{
    if (Tunnel)
        Tunnel->Close();
    else
        Device->Close();
    Release();
}

void TOwnedLinePort::Release()
{
    if (Tunnel) {
        // The tunnel may be in the middle of the very signal that led here, so it is deleted
        // later; disconnected, it can no longer disturb the next opening.
        Tunnel->disconnect(this);
        Tunnel->deleteLater();
        Tunnel = nullptr;
    }
    // Both are noted before the reset, and the signals come after it, so that slots see the port
    // let go. Through an owner only HoldingChanged is told; a second Release tells nothing.
    const bool held = Lock != nullptr;
    const bool holding = held || !LineName.isEmpty();
    Lock.reset();
    LineName.clear();
    if (held)
        emit LineReleased();
    if (holding)
        emit HoldingChanged();
}

void TOwnedLinePort::SetServes(bool serves)
{
    if (Lock)
        Lock->SetServes(serves);
}

void TOwnedLinePort::TellRunning(const QString& words)
{
    if (Tunnel)
        Tunnel->TellRunning(words);
}

QString TOwnedLinePort::OwnerBusy() const
{
    return Tunnel ? Tunnel->OwnerBusy() : QString();
}

int TOwnedLinePort::OpenPortNumber() const
{
    return IsOpen() ? PortNumber : 0;
}

QString TOwnedLinePort::OpenDeviceName() const
{
    return Tunnel ? Tunnel->OpenDeviceName() : Device->OpenDeviceName();
}
