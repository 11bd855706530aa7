#pragma once

// Text for whoever started the program from a command line: --help, --version, the closing line
// of an unattended run, why it could not start.
//
// On Windows the program is a window program, which gets no console of its own: where its
// standard output or error goes nowhere (a plain start from cmd or PowerShell) it attaches to the
// console of the program that started it and writes there. A console takes the text as UTF-16
// and shows it whatever its code page; a file or pipe gets it in the console's code page (the
// system's ANSI code page without a console), with "?" for a character that the code page lacks,
// and lines ending in CR LF. Elsewhere the text goes out in the locale's encoding.

#include <cstdio>

class QString;

// Writes text on stream, stdout or stderr, and flushes it; false when it could not be written
// whole (a pipe whose reader has gone, a terminal that was closed).
bool PrintForCommandLine(std::FILE* stream, const QString& text);

// True when stream, stdout or stderr, goes to a terminal (a console on Windows) that a person
// reads, rather than to a file or a pipe.
bool IsTerminal(std::FILE* stream);
