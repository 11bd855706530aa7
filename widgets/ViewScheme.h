#pragma once

// The program's three views, for a lit room and for a dark dome:
//   Normal  the system's own style and colours, the hints in empty fields made readable;
//   Dark    light text on dark grey;
//   Night   deep red on black, nothing brighter than a dim red, pictures turned to shades of red,
//           so that the screen spoils no eye adapted to the dark.
// A view is the application's style and palette: applying one changes every window and box at
// once, those open and those still to come.

#include <optional>
#include <QColor>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <QStringList>

enum class TView { Normal, Dark, Night };

// The names of the views on the command line and in the settings: "normal", "dark", "night".
QString ViewName(TView view);
QStringList ViewNames();
// The view of that name, letters in any case; nothing for any other text.
std::optional<TView> ViewNamed(const QString& name);

// The settings value of the view the operator chose last.
inline constexpr char ViewSettingName[] = "View";

// The view a start uses: the one the command line names, else the one kept from the operator's
// last choice, else Dark where the desktop prefers dark colours, else Normal. A kept value that
// names no view counts as none.
TView StartView(std::optional<TView> commandLine, const QString& kept, bool desktopPrefersDark);

// Whether the desktop asks programs for dark colours (from its own setting where the system has
// one, else from its palette).
bool DesktopPrefersDark();
// A palette whose windows are darker than their text.
bool PaletteIsDark(const QPalette& palette);

// Makes the view the application's; the first call remembers the system's style and palette,
// which Normal brings back.
void ApplyView(TView view);
// The view applied last; Normal before any.
TView AppliedView();

// The face of a colour button in the view: the colour itself, except at night, where it is a dim
// tint of it that keeps the night's limits.
QColor FaceInView(const QColor& face, TView view);
// The colour of a caption on that face: whichever of black and white reads better on it; at
// night the night's text colour.
QColor CaptionOnFace(const QColor& face, TView view);

// A picture as the night shows it: every pixel a shade of the night's red as bright as the
// pixel's brightest channel, its transparency kept.
QPixmap NightPicture(const QPixmap& picture);

// Relative luminance (0 black to 1 white) and the contrast ratio of two colours (1 to 21), as
// the usual accessibility rules define them.
double RelativeLuminance(const QColor& colour);
double ContrastRatio(const QColor& a, const QColor& b);
