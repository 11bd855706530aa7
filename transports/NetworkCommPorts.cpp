#include "NetworkCommPorts.h"

#include "NetworkCommPortDriver.h"

CommPortDriver* CreateNetworkCommPortDriver(const QString& addressText)
{
    return new NetworkCommPortDriver(addressText);
}
