#include "RemoteSettings.h"

namespace
{

const QString ValueServePage = QStringLiteral("ServePage");
const QString ValuePageAddress = QStringLiteral("PageAddress");
const QString ValuePagePort = QStringLiteral("PagePort");
const QString ValueServePjlink = QStringLiteral("ServePjlink");
const QString ValuePjlinkBasePort = QStringLiteral("PjlinkBasePort");

quint16 PortValue(const QSettings& store, const QString& name, quint16 highest, quint16 otherwise)
{
    bool ok = false;
    const int port = store.value(name).toString().toInt(&ok, 10);
    return ok && port >= 1 && port <= highest ? quint16(port) : otherwise;
}

bool SwitchValue(const QSettings& store, const QString& name)
{
    // Only a switch written on counts as on.
    return store.value(name).toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

TRemoteSettings ReadRemoteSettings(const QSettings& store)
{
    const TRemoteSettings defaults;
    TRemoteSettings settings;
    settings.ServePage = SwitchValue(store, ValueServePage);
    const QString host = store.value(ValuePageAddress).toString().trimmed();
    settings.PageHost = host.isEmpty() ? defaults.PageHost : host;
    settings.PagePort = PortValue(store, ValuePagePort, 65535, defaults.PagePort);
    settings.ServePjlink = SwitchValue(store, ValueServePjlink);
    settings.PjlinkBasePort =
        PortValue(store, ValuePjlinkBasePort, HighestPjlinkBasePort, defaults.PjlinkBasePort);
    return settings;
}

void WriteRemoteSettings(QSettings& store, const TRemoteSettings& settings)
{
    store.setValue(ValueServePage, settings.ServePage);
    store.setValue(ValuePageAddress, settings.PageHost);
    store.setValue(ValuePagePort, settings.PagePort);
    store.setValue(ValueServePjlink, settings.ServePjlink);
    store.setValue(ValuePjlinkBasePort, settings.PjlinkBasePort);
    store.sync();
}

std::unique_ptr<QSettings> OpenRemoteSettings()
{
    auto store = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("Sandvale"),
                                             QStringLiteral("Quorvane Remote"));
    // Neither the organisation's values nor the machine's count: the choice is the user's.
    store->setFallbacksEnabled(false);
    return store;
}
