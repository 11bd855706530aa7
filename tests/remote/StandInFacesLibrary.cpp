// A stand-in for the network faces' library in the loader's test: the library's entry, making no
// face, built where the real library is built and under its name.

#include "RemoteFaces.h"

#include <QObject>

class TStandInFaces : public QObject, public IRemoteFaces
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IRemoteFaces_iid)
    Q_INTERFACES(IRemoteFaces)

public:
    std::unique_ptr<TRemoteServer> MakeRemoteServer(TRemoteDesk&) override { return nullptr; }
    std::unique_ptr<TPjlinkServer> MakePjlinkServer(TRemoteDesk&) override { return nullptr; }
    QList<bool> QrModules(const QString&, int* width) override
    {
        *width = 1;
        return {true};
    }
};

#include "StandInFacesLibrary.moc"
