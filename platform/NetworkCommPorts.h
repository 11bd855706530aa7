#pragma once

// Ports on network serial servers, where the build has them. The network kind needs QtNetwork;
// builds without it (the Windows kit for now) take NoNetworkCommPorts.cpp instead of
// NetworkCommPorts.cpp.

#include "CommPortDriver.h"

class QString;

// A port on the network serial server that addressText names, or null when this build has no
// network ports.
CommPortDriver* CreateNetworkCommPortDriver(const QString& addressText);
