#pragma once

// The desk's five values in the settings store: the port, the projector range and the two block
// set directories, with their names and defaults. The window and quorvanectl read them alike.

#include <array>
#include <optional>
#include <QJsonObject>
#include <QString>

class SettingsStore;

// The serial ports that "ComPort" chooses from: "COM1" to "COM16".
inline constexpr int HighestPortNumber = 16;

struct TDeskSettings {
    static constexpr int DefaultComPort = 0; // no port
    static constexpr int DefaultFirstProjector = 1;
    static constexpr int DefaultLastProjector = 6;

    int ComPort = DefaultComPort;               // "ComPort": 0 none, n the port "COMn"
    int FirstProjector = DefaultFirstProjector; // "FirstProjector"
    int LastProjector = DefaultLastProjector;   // "LastProjector"
    QString BlockDirVersion2; // "BlockDirVersion2": the block set for Digistar 2.32
    QString BlockDirVersion3; // "BlockDirVersion3": the block set for Digistar 3.1
};

// The block sets that the fast setup writes and a compare may compare with, by the version of
// Digistar they are for, each with the settings value that names its directory.
struct TBlockSet {
    const char* Version;       // "3.1"
    const char* SettingsValue; // "BlockDirVersion3"
    QString TDeskSettings::*Directory;
};
inline constexpr std::array<TBlockSet, 2> BlockSets{{
    {"3.1", "BlockDirVersion3", &TDeskSettings::BlockDirVersion3},
    {"2.32", "BlockDirVersion2", &TDeskSettings::BlockDirVersion2},
}};
// The block set of the version named; null when there is none.
const TBlockSet* BlockSetOf(const QString& version);
// The versions of the block sets, separated by "|": "3.1|2.32".
QString BlockSetChoices();

// The values stored; a value that is missing, or not of its type, reads as its default. An
// integer is a 32-bit one, also when the file store keeps it as text; a string typed into the
// settings file by hand keeps what the operator wrote, commas included.
TDeskSettings ReadDeskSettings(const SettingsStore& settings);
// Sets all five values; the store writes them at its next sync().
void WriteDeskSettings(SettingsStore& settings, const TDeskSettings& values);

// The desk's settings as a program reads them, handed to the owner of its line that runs its
// request: an object with the values by their names, and the settings file as "file"; and read
// back, nothing for an object that is no such one.
struct TDeskSettingsOf {
    TDeskSettings Values;
    QString File;
};
QJsonObject DeskSettingsJson(const TDeskSettingsOf& settings);
std::optional<TDeskSettingsOf> DeskSettingsFromJson(const QJsonObject& object);

// The projector addresses of a range: from First to Last, none when First is greater than Last.
struct TAddressRange {
    int First = 1;
    int Last = 0;
    bool IsEmpty() const { return First > Last; }
};

// How every program takes the range and the port, stored or chosen (the window and quorvanectl
// alike): a range reaches only the projector addresses that exist, 1 to 16, so that 0 to 6 covers
// 1 to 6 and -5 to 99999 all sixteen, while 17 to 20, 257 to 6 and 6 to 2 cover none; and a
// "ComPort" is a port only from 1 to 16: 0, 20 or -1 is no port chosen.
TAddressRange ExistingAddresses(int firstProjector, int lastProjector);
bool IsPortNumber(int comPort);
