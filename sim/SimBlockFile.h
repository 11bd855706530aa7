#pragma once

// Block files: a projector's 240-byte block as 24 text lines of 10 hex bytes, one blank between
// two bytes and CR LF after every line (744 bytes), named Projector<address>_Source<source>.txt
// in a block directory.

#include <optional>
#include <QByteArray>
#include <QString>

namespace Sim::BlockFile
{

constexpr int kLines = 24;
constexpr int kBytesPerLine = 10;

// directory + "/Projector<address>_Source<source>.txt"
QString Path(const QString& directory, int address, int source);

// The file text of a block of 240 bytes.
QByteArray Format(const QByteArray& block);

// The block that a file text holds, or nullopt and the reason in *error. Lower-case digits, LF
// line ends and a missing line end after the last line are accepted; anything else that is not
// 24 lines of 10 hex bytes is refused.
std::optional<QByteArray> Parse(const QByteArray& text, QString* error);

// Read and Parse; the error names the file.
std::optional<QByteArray> Read(const QString& path, QString* error);

// Replaces the file at once: readers see either the old file or the whole new one.
bool Write(const QString& path, const QByteArray& block, QString* error);

} // namespace Sim::BlockFile
