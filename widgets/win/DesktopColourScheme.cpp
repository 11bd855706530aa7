#include "ViewScheme.h"

#include <QGuiApplication>
#include <QSettings>

// Windows keeps the choice "Choose your default app mode" in the user's registry; where it is
// missing (before Windows 10), the palette tells.
bool DesktopPrefersDark()
{
    const QSettings personalize(
        QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant light = personalize.value(QStringLiteral("AppsUseLightTheme"));
    if (light.isValid())
        return light.toInt() == 0;
    return PaletteIsDark(QGuiApplication::palette());
}
