#include "SerialCommPortDriver.h"

#include "PortDevice.h"
#include "SerialDevices.h"
#include "SerialLine.h"

#include <poll.h>

namespace
{

// The largest piece of received bytes handed to the data event at once.
constexpr qint64 MaxChunkSize = 2048;

} // namespace

QString DefaultPortDeviceName(int n)
{
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

SerialCommPortDriver::SerialCommPortDriver(const QString& device, QObject* parent)
    : CommPortDriver(parent), Port(new QSerialPort(this)), Device(device)
{
    connect(Port, &QSerialPort::readyRead, this, &SerialCommPortDriver::DeliverReceivedBytes);
    connect(Port, &QSerialPort::errorOccurred, this, &SerialCommPortDriver::PortErrorOccurred);
}

SerialCommPortDriver::~SerialCommPortDriver() = default;

void SerialCommPortDriver::SetPortNumber(int n)
{
    if (!Port->isOpen())
        PortNumber = n;
}

void SerialCommPortDriver::Open()
{
    if (Port->isOpen())
        return;
    if (OpenSerialLine(*Port, Device))
        emit Opened();
    else
        emit OpenFailed(Device + QStringLiteral(": ") +
                        OpenFailureText(Port->error(), Port->errorString()));
}

bool SerialCommPortDriver::IsOpen() const
{
    return Port->isOpen();
}

void SerialCommPortDriver::Write(const QByteArray& bytes)
{
    if (!Port->isOpen())
        return;
    Port->write(bytes);
    // Hand the bytes to the device now rather than at the next turn of the event loop.
    Port->flush();
}

int SerialCommPortDriver::OpenPortNumber() const
{
    return Port->isOpen() ? PortNumber : 0;
}

QString SerialCommPortDriver::OpenDeviceName() const
{
    return Port->isOpen() ? Device : QString();
}

void SerialCommPortDriver::Close()
{
    Port->close();
}

void SerialCommPortDriver::DeliverReceivedBytes()
{
    while (Port->isOpen() && Port->bytesAvailable() > 0)
        emit ReceiveData(Port->read(MaxChunkSize));
}

QString SerialCommPortDriver::LossReason() const
{
    // A read that finds the line hung up (the adapter pulled out, the far end of a pseudo-terminal
    // closed) returns no bytes and fails no system call, so the port's error text is then that of
    // some earlier call ("Resource temporarily unavailable"). The line itself says it hung up.
    pollfd line{int(Port->handle()), POLLIN, 0};
    if (::poll(&line, 1, 0) == 1 && (line.revents & POLLHUP))
        return QStringLiteral("hung up");
    return Port->errorString();
}

void SerialCommPortDriver::PortErrorOccurred(QSerialPort::SerialPortError error)
{
    // A device that went away shows as a resource error, or as reads that fail again and again
    // (a hung-up terminal reads as end of file).
    const bool deviceGone = error == QSerialPort::ResourceError || error == QSerialPort::ReadError;
    if (!deviceGone || !Port->isOpen())
        return;
    // Bytes that arrived before the device went away are still delivered, once and in order.
    DeliverReceivedBytes();
    const QString reason = Device + QStringLiteral(": ") + LossReason();
    Port->close();
    emit DeviceLost(reason);
}
