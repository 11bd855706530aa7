#include "Console.h"

#include <QString>

#include <unistd.h>

bool PrintForCommandLine(std::FILE* stream, const QString& text, TCommandLineText)
{
    const bool written = std::fputs(text.toLocal8Bit().constData(), stream) >= 0;
    return std::fflush(stream) == 0 && written;
}

bool IsTerminal(std::FILE* stream)
{
    return ::isatty(::fileno(stream)) == 1;
}
