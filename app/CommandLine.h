#pragma once

// What the command line asks of the program before any window opens: "--help" and "--version"
// are answered on standard output; anything else starts the program.

#include <optional>
#include <QString>
#include <QStringList>

enum class TProgramRequest { Run, Help, Version };

// Takes the option "--view NAME" (or "--view=NAME") out of arguments, the command line after the
// program name, and returns NAME: empty when "--view" stands last; nothing without the option.
std::optional<QString> TakeViewOption(QStringList& arguments);

// arguments: the command line after the program name.
TProgramRequest RequestOf(const QStringList& arguments);
QString HelpText();
// "Quorvane 708 1.0.0.15", from the program's version information.
QString VersionText();
// True for a start that runs without an operator: a single switch /V2, /V3, /C2 or /C3.
bool IsUnattendedStart(const QStringList& arguments);
// What is wrong with a command line whose Qt options the application has taken out: a word that
// looks like a switch (it starts with "/" or "-") but is none of the program's, or more than one
// of the run switches. Empty when nothing is wrong.
QString SwitchError(const QStringList& arguments);
