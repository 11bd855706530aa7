/*
 * Opens the settings in the platform's native format, with the scope fixed at compile time; the
 * caller owns the result.
 */
#include "SettingsStore.h"

std::unique_ptr<QSettings> OpenSettingsStore()
{
#ifdef Q_OS_WIN
    constexpr QSettings::Scope scope = QSettings::SystemScope;
#else
    constexpr QSettings::Scope scope = QSettings::UserScope;
#endif
    return std::make_unique<QSettings>(QSettings::NativeFormat, scope, QStringLiteral("Sandvale"),
                                       QStringLiteral("Quorvane"));
}
