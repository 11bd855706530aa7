#pragma once

// Where a window opens again: at the place it was left, when that place still lies on a screen
// in full; otherwise centred on the screen that holds most of it, or on the first screen when
// none holds any of it (a monitor that is no longer attached). Never larger than that screen,
// never smaller than the window's minimum; on a screen smaller than that, at the screen's top left.

#include <QList>
#include <QRect>
#include <QSize>

// kept: the window's last place (invalid when none was kept); screens: the screens' available
// areas, the primary screen first; minimum: the window's least size.
QRect PlaceWindow(const QRect& kept, const QList<QRect>& screens, const QSize& minimum);
