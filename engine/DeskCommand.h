#pragma once

// What an operator can ask of the installation, by name: a command for one projector or the
// range (a key, a switch, the source, a value's step, the colour values, a block read or written)
// or a program over the range (the scan, the fast setup, a compare, read all, write all). Every
// face of the desk (the window, quorvanectl) names a command by these words and asks for it with
// a TDeskRequest.


#include <optional>
#include <QString>

enum class TDeskCommand {
    Key,        // a key of the remote control
    Beam,       // the beam on or off
    Text,       // the on-screen text on or off
    Source,     // which source a projector is on, or switching it to a source
    Step,       // brightness, contrast or a colour value one step up or down
    Values,     // the colour values read back
    ReadBlock,  // a source's block into a block file
    WriteBlock, // a block file into a source
    Scan,       // which of the addresses answer
    FastSetup,  // a block set written to the range
    Compare,    // the range's blocks compared with a block set or directory
    ReadAll,    // every block of the range into a directory
    WriteAll,   // every block file of a directory into the range
};

// The command's name: "key", "beam", "text", "source", "step", "values", "read-block",
// "write-block", "scan", "fast-setup", "compare", "read-all", "write-all".
QString DeskCommandName(TDeskCommand command);
// The programs over the range that read, write or compare blocks: fast-setup, compare, read-all,
// write-all.
bool IsBlockProgram(TDeskCommand command);

// One request to the desk.
struct TDeskRequest {
    TDeskCommand Command = TDeskCommand::Key;
    // The projector address; nothing for the projector range.
    std::optional<int> Projector;
    // Key: the key as the desk's command table names it (lower case): "adjust", "0", "up".
    QString KeyName;
    // Beam, Text: on or off. The beam is on while the pause is off.
    bool On = false;
    // Step: the value stepped, one word as the desk's command table gives it
    // (DeskCommandTable::StepValueWords: "brightness", "red-gain"), and up or down.
    QString Value;
    bool Up = true;
    // ReadBlock, WriteBlock: source 3 or 93, and the block file. Source: the source to switch to,
    // 3 or 93, or 0 to only ask which source the projector is on.
    int Source = 0;
    QString File;
    // FastSetup, Compare: the block set "3.1" or "2.32", whose directory the settings name;
    // empty for a compare with a directory named outright.
    QString SetVersion;
    // Compare, ReadAll, WriteAll: the directory of block files named outright.
    QString Directory;
};
