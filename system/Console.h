#pragma once

// Text for whoever started the program from a command line: --help, --version, the closing line
// of an unattended run, why it could not start.
//
// On Windows the program is a window program, which gets no console of its own: where its
// standard output or error goes nowhere (a plain start from cmd or PowerShell) it attaches to the
// console of the program that started it and writes there. A console takes the text as UTF-16
// and shows it whatever its code page; a file or pipe gets text for people in the console's code
// page (the system's ANSI code page without a console), with "?" for a character that the code
// page lacks, as the other console programs that read it expect, and JSON in UTF-8, as JSON is
// everywhere; lines end in CR LF. Elsewhere the text goes out in the locale's encoding, which is
// UTF-8.

#include <cstdio>

class QString;

// What the text is: words for people, or JSON for a program.
enum class TCommandLineText { ForPeople, Json };

// Writes text on stream, stdout or stderr, and flushes it; false when it could not be written
// whole (a pipe whose reader has gone, a terminal that was closed).
bool PrintForCommandLine(std::FILE* stream, const QString& text,
                         TCommandLineText kind = TCommandLineText::ForPeople);

// True when stream, stdout or stderr, goes to a terminal (a console on Windows) that a person
// reads, rather than to a file or a pipe.
bool IsTerminal(std::FILE* stream);
