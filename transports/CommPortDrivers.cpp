/*
 * Chooses the driver class by the text alone and hands the new driver to the caller, who owns it.
 */
#include "CommPortDrivers.h"

#include "NetworkCommPortDriver.h"
#include "NetworkPortAddress.h"
#include "SerialCommPortDriver.h"

std::unique_ptr<CommPortDriver> CreateCommPortDriver(const QString& deviceText)
{
    if (NetworkPortAddress::IsNetworkText(deviceText))
        return std::make_unique<NetworkCommPortDriver>(deviceText);
    return std::make_unique<SerialCommPortDriver>(deviceText);
}
