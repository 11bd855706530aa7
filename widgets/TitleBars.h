#pragma once

// The title bars of the application's windows, dialogs and boxes, those shown and those still to
// come: dark for the Dark and Night views, the system's own colours for Normal. Windows draws a
// program's title bars itself and draws them dark when asked; elsewhere the window manager's
// theme draws them and the program has no say.
void SetTitleBarsDark(bool dark);
