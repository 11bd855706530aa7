#pragma once

// The version information of an executable file: the standard binary structure VS_VERSIONINFO
// (fixed file info, string tables, translations). A Windows program (PE file) carries it as its
// version resource; our Linux build carries the same bytes in an ELF section of its own.
//
// The three functions stand in for GetFileVersionInfoSize, GetFileVersionInfo and VerQueryValue.
// They accept any file, however truncated or malformed, and never read outside what they were
// given: a file without a well-formed structure simply has none.

#include <optional>
#include <QByteArray>
#include <QString>
#include <QStringView>

class QIODevice;

namespace VersionInfoReader
{

// The ELF section that holds the structure.
inline constexpr char ElfSectionName[] = ".qvversion";

// Size in bytes of the version information of the file at path; 0 when the file cannot be read
// or carries none.
quint32 FileVersionInfoSize(const QString& path);

// The version information of the file at path, at most size bytes; empty when there is none.
QByteArray FileVersionInfo(const QString& path, quint32 size);

// The version information inside a file image opened for random access: the ELF section, or the
// first version resource of a PE file; empty when none.
QByteArray FindVersionInfo(QIODevice& image);

// The value of a block of the structure, named by its path of keys, for example "\" (the fixed
// file info), "\VarFileInfo\Translation" or "\StringFileInfo\040904E4\ProductName". Keys match
// without regard to letter case. Nothing when there is no such block.
std::optional<QByteArray> QueryValue(const QByteArray& info, QStringView subBlock);

// The text of a string entry, up to its terminating zero; nothing when there is no such entry.
std::optional<QString> QueryText(const QByteArray& info, QStringView subBlock);

} // namespace VersionInfoReader
