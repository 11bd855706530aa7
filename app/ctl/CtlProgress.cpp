#include "CtlProgress.h"

#include "Console.h"

void TCtlProgress::Show(const QString& text)
{
    if (!Shown)
        return;
    // Blanks over what a longer line before it left.
    PrintForCommandLine(stdout, QLatin1Char('\r') + text.leftJustified(Width));
    Width = text.size();
}

void TCtlProgress::Wipe()
{
    if (!Shown || Width == 0)
        return;
    PrintForCommandLine(stdout,
                        QLatin1Char('\r') + QString(Width, QLatin1Char(' ')) + QLatin1Char('\r'));
    Width = 0;
}
