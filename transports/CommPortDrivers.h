#pragma once

// The port driver for a port's device text: a port on a network serial server for
// "tcp://HOST:PORT" or "rfc2217://HOST:PORT" (NetworkPortAddress.h), a serial device for anything
// else ("COM3", "/dev/ttyUSB0", a name under /dev/serial/by-id, a pseudo-terminal).

#include "CommPortDriver.h"

#include <memory>

class QString;

std::unique_ptr<CommPortDriver> CreateCommPortDriver(const QString& deviceText);
