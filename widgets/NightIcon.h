#pragma once

// An icon as the night shows it: each of its pictures, at whatever size it is asked for, in
// shades of the night's red (NightPicture). A null icon stays null.

#include <QIcon>

QIcon NightIcon(const QIcon& icon);
