#pragma once

// The link's line settings on a QSerialPort: 9600 baud, 8 data bits, no parity, one stop bit, no
// handshake, DTR raised and RTS not.

#include <QSerialPort>
#include <QString>

// Opens device on port with the line settings above, DTR raised and both buffers emptied; false,
// with the port's error, when it fails.
bool OpenSerialLine(QSerialPort& port, const QString& device);
