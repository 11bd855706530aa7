#include "SerialLine.h"

#include "LineIdentity.h"

bool OpenSerialLine(QSerialPort& port, const QString& device)
{
    // The device itself, not a link to it: the lock that the opening takes for the other serial
    // programs is named after what is opened, and theirs after the device.
    port.setPortName(LineIdentity(device));
    port.setBaudRate(QSerialPort::Baud9600);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    if (!port.open(QIODevice::ReadWrite))
        return false;
    // A pseudo-terminal has no modem lines: failing to set them there is not an error.
    port.setDataTerminalReady(true);
    port.setRequestToSend(false);
    port.clear(QSerialPort::AllDirections);
    port.clearError();
    return true;
}
