#pragma once

// A small executable as this system's programs carry their version information: an ELF file
// with the structure in its own section.

#include "ElfImage.h"
#include "VersionInfoReader.h"

inline QByteArray ExecutableImage(const QByteArray& versionInfo)
{
    return ElfImage({{VersionInfoReader::ElfSectionName, versionInfo}});
}
