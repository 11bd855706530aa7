#pragma once

#include <QObject>

#include "RemoteFaces.h"

// The library's entry, which the programs load once a face is switched on.
class TRemoteFacesPlugin : public QObject, public IRemoteFaces
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IRemoteFaces_iid)
    Q_INTERFACES(IRemoteFaces)
public:
    std::unique_ptr<TRemoteServer> MakeRemoteServer(TRemoteDesk& desk) override;
    std::unique_ptr<TPjlinkServer> MakePjlinkServer(TRemoteDesk& desk) override;
    QList<bool> QrModules(const QString& text, int* width) override;
};
