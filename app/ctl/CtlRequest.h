#pragma once

// What a quorvanectl command line asks for. The words are
//   [options] COMMAND ARGUMENTS [options]
// with the options --json, --port N|DEVICE, --first N, --last N and --wait SECONDS anywhere among
// them (also as --port=N) up to "--", after which no word is an option; or --help or --version alone; or
// "help COMMAND", or --help beside a command, for that command's usage; or "serve" or "status"
// with options; serve also with the network faces' options --listen HOST:PORT, --code-file FILE,
// --pjlink BASEPORT and --pjlink-password-file FILE, which no other command takes. A command line
// that asks for nothing known is a usage error, told in words.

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

// Where serve's remote page listens: an address of this computer, or 0.0.0.0 or :: for all of
// them, and a port.
struct TCtlListen {
    QString Host;
    quint16 Port = 0;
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

    // Serve only: the network faces, each off unless its option is given. The secrets come from
    // files (empty: the default ones), never from the command line.
    std::optional<TCtlListen> Listen;
    QString CodeFile;
    std::optional<quint16> PjlinkBasePort;
    QString PjlinkPasswordFile;
};

// The longest wait that --wait takes, in seconds: a day.
inline constexpr int LongestWaitSeconds = 24 * 60 * 60;

// arguments: the command line after the program name.
TCtlRequest ParseCtlRequest(const QStringList& arguments);

// The text of --help, the short form that follows a usage error, and the usage of one command.
QString CtlHelpText();
QString CtlUsageText();
QString CtlCommandHelpText(TDeskCommand command);
