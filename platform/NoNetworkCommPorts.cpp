/*
 * Answers every address with null, so callers must test the result.
 */
#include "NetworkCommPorts.h"

CommPortDriver* CreateNetworkCommPortDriver(const QString&)
{
    return nullptr;
}
