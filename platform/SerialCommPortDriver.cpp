// PLACEHOLDER: the serial port is not built yet.
#include "SerialCommPortDriver.h"

SerialCommPortDriver::SerialCommPortDriver(QObject* parent) : CommPortDriver(parent) {}
SerialCommPortDriver::~SerialCommPortDriver() = default;
void SerialCommPortDriver::SetPortNumber(int n) { PortNumber = n; }
// Fails for whatever port number is set, and IsOpen() agrees by staying false, so a caller never
// takes this port for open.
bool SerialCommPortDriver::Open() { return false; }
bool SerialCommPortDriver::IsOpen() const { return false; }
void SerialCommPortDriver::Write(const QByteArray&) {}
void SerialCommPortDriver::Close() {}
