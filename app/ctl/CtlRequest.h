#pragma once

// What a quorvanectl command line asks for. The words are
//   [options] COMMAND ARGUMENTS [options]
// with the options --json, --port N|DEVICE, --first N and --last N anywhere among them (also as
// --port=N) up to "--", after which no word is an option; or --help or --version alone; or
// "help COMMAND", or --help beside a command, for that command's usage. A command line that asks
// for nothing known is a usage error, told in words.

#include "UBarco.h"

#include <optional>
#include <QString>
#include <QStringList>

enum class TCtlCommand {
    Key,        // key P|all KEY
    Beam,       // beam on|off P|all
    Text,       // text on|off P|all
    Source,     // source P|all
    ReadBlock,  // read-block P SOURCE FILE
    WriteBlock, // write-block P SOURCE FILE
    Scan,       // scan
    FastSetup,  // fast-setup 3.1|2.32
    Compare,    // compare 3.1|2.32|DIR
    ReadAll,    // read-all DIR
    WriteAll,   // write-all DIR
};

// The port of one run: a port number 1..16 (also given as COM1 to COM16), whose device the
// settings name as for the window, or a device named outright (a serial device, tcp://HOST:PORT,
// rfc2217://HOST:PORT).
struct TCtlPort {
    int Number = 0;
    QString Device;
};

struct TCtlRequest {
    enum class Kind { Run, Help, CommandHelp, Version, UsageError };
    Kind kind = Kind::UsageError;
    // Kind::UsageError: what is wrong, one line without the program's name.
    QString Error;

    // Kind::Run; Kind::CommandHelp: the command whose usage is asked for.
    TCtlCommand Command = TCtlCommand::Key;
    // The projector address 1..16; nothing for "all", the projector range.
    std::optional<int> Projector;
    // Key: the key as it was named (lower case) and its command code.
    QString KeyName;
    UBarco::Byte KeyCode = 0;
    // Beam, Text: on or off. The beam is on while the pause is off.
    bool On = false;
    // ReadBlock, WriteBlock: source 3 or 93, and the block file.
    int Source = 0;
    QString File;
    // FastSetup, Compare: the block set "3.1" or "2.32", whose directory the settings name;
    // empty for a compare with a directory named outright.
    QString SetVersion;
    // Compare, ReadAll, WriteAll: the directory of block files named on the command line.
    QString Directory;

    // One JSON object per result and line, instead of lines for people.
    bool Json = false;
    // Settings of this run only, never written back.
    std::optional<TCtlPort> Port;
    std::optional<int> FirstProjector;
    std::optional<int> LastProjector;
};

// arguments: the command line after the program name.
TCtlRequest ParseCtlRequest(const QStringList& arguments);

// The command's name on the command line, "read-block".
QString CtlCommandName(TCtlCommand command);

// The text of --help, the short form that follows a usage error, and the usage of one command.
QString CtlHelpText();
QString CtlUsageText();
QString CtlCommandHelpText(TCtlCommand command);
