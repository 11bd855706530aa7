#include "SettingsStore.h"

namespace
{

// The registry key Software\Sandvale\Quorvane under the root of the scope, and no other key:
// QSettings would otherwise also read the organisation's defaults and the machine-wide key.
std::unique_ptr<QSettings> RegistryKey(QSettings::Scope scope)
{
    auto key = std::make_unique<QSettings>(QSettings::NativeFormat, scope,
                                           QStringLiteral("Sandvale"), QStringLiteral("Quorvane"));
    key->setFallbacksEnabled(false);
    return key;
}

} // namespace

std::unique_ptr<SettingsStore> OpenSettingsStore()
{
    // HKEY_LOCAL_MACHINE, and HKEY_CURRENT_USER for an account that cannot write it.
    return std::make_unique<SettingsStore>(RegistryKey(QSettings::SystemScope),
                                           RegistryKey(QSettings::UserScope));
}

std::unique_ptr<QSettings> OpenPersonalSettings()
{
    return RegistryKey(QSettings::UserScope);
}

QString IrregularSettingsFile()
{
    return QString();
}
