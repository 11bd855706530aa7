#pragma once

// The platform's version library: the version information of an executable file and the values
// in it. On Windows these are the system's GetFileVersionInfoSizeW, GetFileVersionInfoW and
// VerQueryValueW, which take any path; elsewhere the version reader (VersionInfoReader.h) stands
// in for them.

#include <optional>
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace VersionLibrary
{

// Size in bytes of the version information of the file at path; 0 when the file cannot be read
// or carries none.
quint32 FileVersionInfoSize(const QString& path);

// The version information of the file at path, read into a buffer of size bytes; empty when
// there is none.
QByteArray FileVersionInfo(const QString& path, quint32 size);

// The value of a block of the version information, named by its path of keys, for example "\"
// (the fixed file info), "\VarFileInfo\Translation" or "\StringFileInfo\040904E4\ProductName".
// Nothing when there is no such block.
std::optional<QByteArray> QueryValue(const QByteArray& info, QStringView subBlock);

// The text of a string entry, up to its terminating zero; nothing when there is no such entry.
std::optional<QString> QueryText(const QByteArray& info, QStringView subBlock);

} // namespace VersionLibrary
