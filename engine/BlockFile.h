#pragma once

// Block files and the text form of a block.
//
// A block file is the block view's text, 8-bit characters, every line ended by CR LF, the last
// one included. The form that a block answer gives is 24 lines of ten hex pairs separated by
// blanks (29 characters), 744 bytes in all; reading a block out of text accepts any text and
// never fails (see BlockFromLines).

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace BlockFile
{

inline constexpr int LinesPerBlock = 24;
inline constexpr int BytesPerLine = 10;

// The block of 240 bytes that the lines hold: only the first 24 lines count, and in line k only
// the character pairs at positions 1-2, 4-5, ... 28-29 (counted from 1), each through HexToByte,
// give bytes 10k to 10k+9. A missing line, or a pair with fewer than two characters, gives 0.
QByteArray BlockFromLines(const QStringList& lines);
// The 24 lines of a 240-byte block, line k holding bytes 10k to 10k+9 as a hex line.
QStringList LinesFromBlock(const QByteArray& block);

// The lines of an 8-bit text; a line ends at CR LF, or at LF or CR standing alone. A line end
// after the last line does not begin another line, so an empty text has no lines.
QStringList SplitLines(const QByteArray& text);
// Every line followed by CR LF, as 8-bit text (a character above 0xFF is written as '?').
QByteArray JoinLines(const QStringList& lines);

// The block file of a projector and source inside a directory: the directory text unchanged,
// the platform's directory separator, "Projector<address>_Source<source>.txt".
QString FileName(const QString& directory, int projector, int source);

// Reads the file whole into lines. On failure returns false with the system's reason.
bool Load(const QString& fileName, QStringList& lines, QString& reason);
// Replaces the file with the lines at once: a failed or interrupted save leaves the file that was
// there untouched. On failure returns false with the system's reason.
bool Save(const QString& fileName, const QStringList& lines, QString& reason);

} // namespace BlockFile
