#pragma once

// What a quorvanectl command line asks for. The words are
//   [options] COMMAND ARGUMENTS [options]
// with the options --json, --port N|DEVICE, --first N, --last N and --wait SECONDS anywhere among
// them (also as --port=N) up to "--", after which no word is an option; or --help or --version alone; or
// "help COMMAND", or --help beside a command, for that command's usage; or "serve" or "status"
// with options. A command line that asks
// for nothing known is a usage error, told in words.

#include "DeskCommand.h"

#include <optional>
#include <QString>
#include <QStringList>


// The port of one run: a port number 1..16 (also given as COM1 to COM16), whose device the
// settings name as for the window, or a device named outright (a serial device, tcp://HOST:PORT,
// rfc2217://HOST:PORT).
struct TCtlPort {
    int Number = 0;
    QString Device;
};

// A request of the command line: the desk's request, and what the command line adds to it.
struct TCtlRequest : TDeskRequest {
    // Run: the desk's request; Serve: hold the line and serve other programs until asked to end;
    // Status: who owns which line.
    enum class Kind { Run, Serve, Status, Help, CommandHelp, Version, UsageError };
    Kind kind = Kind::UsageError;
    // Kind::UsageError: what is wrong, one line without the program's name.
    QString Error;

    // One JSON object per result and line, instead of lines for people.
    bool Json = false;
    // Settings of this run only, never written back.
    std::optional<TCtlPort> Port;
    std::optional<int> FirstProjector;
    std::optional<int> LastProjector;
    // How long a request may wait for a line that is busy (held by a program that does not serve
    // yet, or running a block program or scan) instead of being refused.
    int WaitSeconds = 0;
};

// The longest wait that --wait takes, in seconds: a day.
inline constexpr int LongestWaitSeconds = 24 * 60 * 60;

// arguments: the command line after the program name.
TCtlRequest ParseCtlRequest(const QStringList& arguments);

// The text of --help, the short form that follows a usage error, and the usage of one command.
QString CtlHelpText();
QString CtlUsageText();
QString CtlCommandHelpText(TDeskCommand command);
