#include "RemoteFacesPlugin.h"

#include "PjlinkFace.h"
#include "QrModules.h"
#include "RemoteServer.h"

std::unique_ptr<TRemoteServer> TRemoteFacesPlugin::MakeRemoteServer(TRemoteDesk& desk)
{
    return std::make_unique<TRemoteServerFace>(desk);
}

std::unique_ptr<TPjlinkServer> TRemoteFacesPlugin::MakePjlinkServer(TRemoteDesk& desk)
{
    return MakePjlinkFace(desk);
}

QList<bool> TRemoteFacesPlugin::QrModules(const QString& text, int* width)
{
    return EncodeQr(text, width);
}
