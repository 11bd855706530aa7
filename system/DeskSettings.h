#pragma once

// The desk's five values in the settings store: the port, the projector range and the two block
// set directories, with their names and defaults. The window and quorvanectl read them alike.

#include <QString>

class SettingsStore;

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

// The values stored; a value that is missing, or not of its type, reads as its default. An
// integer is a 32-bit one, also when the file store keeps it as text; a string typed into the
// settings file by hand keeps what the operator wrote, commas included.
TDeskSettings ReadDeskSettings(const SettingsStore& settings);
// Sets all five values; the store writes them at its next sync().
void WriteDeskSettings(SettingsStore& settings, const TDeskSettings& values);
