#include "ViewScheme.h"

#include <QGuiApplication>

// The desktop's platform theme hands its colour scheme to the application's palette.
bool DesktopPrefersDark()
{
    return PaletteIsDark(QGuiApplication::palette());
}
