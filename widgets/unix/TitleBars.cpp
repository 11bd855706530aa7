#include "TitleBars.h"

// The window manager draws the title bars in its own theme.
void SetTitleBarsDark(bool)
{
}
