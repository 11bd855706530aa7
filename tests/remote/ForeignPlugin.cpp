// A Qt plugin under the network faces' library's file name that offers another interface: what
// an installation of another version leaves in the library's place.

#include <QObject>
#include <QtPlugin>

class TForeignPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.sandvale.Quorvane.RemoteFaces/0")
};

#include "ForeignPlugin.moc"
