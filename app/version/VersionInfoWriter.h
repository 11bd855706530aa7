#pragma once

// Builds the standard binary version information structure (VS_VERSIONINFO): the fixed file
// info, string tables and the translation list, laid out as Windows lays out a version resource.

#include <array>
#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

struct VersionInfoContent {
    struct StringTable {
        QString key; // language and code page as eight hex digits, e.g. "040904E4"
        QList<std::pair<QString, QString>> entries; // name and value, in this order
    };

    std::array<quint16, 4> fileVersion{};    // most significant part first: 1.0.0.15
    std::array<quint16, 4> productVersion{}; // likewise
    quint32 fileFlags = 0;
    quint32 fileOs = 0x4;   // VOS__WINDOWS32
    quint32 fileType = 0x1; // VFT_APP
    QList<StringTable> stringTables;
    // Each entry: the language identifier in the low word, the code page in the high word.
    QList<quint32> translations;
};

// The structure's bytes; empty when it would exceed the format's 64 KiB.
QByteArray BuildVersionInfo(const VersionInfoContent& content);
