/*
 * Writes lines and a progress line to standard output through Write, which falls silent after the
 * first failure. ProgressWidth tells Print how much to blank before its line.
 */
#include "CtlOutput.h"

TCtlOutput::TCtlOutput(bool progressShown, TCommandLineText kind, QObject* parent)
    : QObject(parent), ProgressShown(progressShown), Kind(kind)
{
}

void TCtlOutput::Print(const QString& line)
{
    WipeProgress();
    Write(line + QLatin1Char('\n'));
}

void TCtlOutput::ShowProgress(const QString& text)
{
    if (!ProgressShown)
        return;
    // Blanks over what a longer line before it left.
    Write(QLatin1Char('\r') + text.leftJustified(ProgressWidth));
    // The text's own length, without the padding: the blanks beyond it need no wiping.
    ProgressWidth = text.size();
}

void TCtlOutput::WipeProgress()
{
    if (!ProgressShown || ProgressWidth == 0)
        return;
    Write(QLatin1Char('\r') + QString(ProgressWidth, QLatin1Char(' ')) + QLatin1Char('\r'));
    ProgressWidth = 0;
}

void TCtlOutput::Write(const QString& text)
{
    if (!Open || PrintForCommandLine(stdout, text, Kind))
        return;
    Open = false;
    emit Closed();
}
