#include "SettingsStore.h"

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
