#pragma once

// Ports on network serial servers.

#include "CommPortDriver.h"

class QString;

// A port on the network serial server that addressText names.
CommPortDriver* CreateNetworkCommPortDriver(const QString& addressText);
