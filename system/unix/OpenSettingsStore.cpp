#include "SettingsStore.h"

#include <QFileInfo>
#include <QStandardPaths>

std::unique_ptr<SettingsStore> OpenSettingsStore()
{
    return std::make_unique<SettingsStore>(
        std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                    QStringLiteral("Sandvale"), QStringLiteral("Quorvane")));
}

std::unique_ptr<QSettings> OpenPersonalSettings()
{
    // The settings file is the user's own already.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Sandvale"), QStringLiteral("Quorvane"));
}

QString IrregularSettingsFile()
{
    // Where QSettings keeps the native user-scope file of organisation and application, without
    // reading it as QSettings would.
    const QString fileName =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/Sandvale/Quorvane.conf");
    const QFileInfo info(fileName);
    return info.exists() && !info.isFile() ? fileName : QString();
}
