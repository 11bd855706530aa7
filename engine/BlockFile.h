#pragma once

// Block files and the text form of a block.
//
// A block file is the block view's text, 8-bit characters, every line ended by CR LF, the last
// one included. The form that a block answer gives is 24 lines of ten hex pairs separated by
// blanks (29 characters), 744 bytes in all; reading a block out of text accepts any text and
// never fails (see BlockFromLines). Whatever writes a block from a file into a projector, or
// compares one with it, takes only a well-formed block file (see FirstFault and ReadBlock).

#include <optional>
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace BlockFile
{

inline constexpr int LinesPerBlock = 24;
inline constexpr int BytesPerLine = 10;

// The largest file that is read as a block file: 744 bytes, with room for blanks at the ends of
// the lines and for empty lines after them. Nothing larger is read.
inline constexpr qint64 LargestFileSize = 64 * 1024;

// The block of 240 bytes that the lines hold: only the first 24 lines count, and in line k only
// the character pairs at positions 1-2, 4-5, ... 28-29 (counted from 1), each through HexToByte,
// give bytes 10k to 10k+9. A missing line, or a pair with fewer than two characters, gives 0.
QByteArray BlockFromLines(const QStringList& lines);
// The 24 lines of a 240-byte block, line k holding bytes 10k to 10k+9 as a hex line.
QStringList LinesFromBlock(const QByteArray& block);

// What keeps lines from being a well-formed block.
struct TFault {
    int line = 0; // the line at fault, 1 to 24; 0 when the number of lines is wrong
    // "4 bytes where 10 belong", "\"ZZ\" is no hex byte", "5 lines where 24 belong"
    QString problem;
    // "line 6: 4 bytes where 10 belong", or the problem alone when it is the number of lines.
    QString Text() const;
};
// Whether the lines are a well-formed block, from which BlockFromLines takes every byte as it
// stands and invents or guesses none: 24 lines of ten hex pairs, upper- or lower-case, separated
// by one blank, with blanks allowed at the end of a line and empty lines after the 24th. Nothing
// when they are; otherwise the first fault, the lines in order and their number last.
std::optional<TFault> FirstFault(const QStringList& lines);

// The lines of an 8-bit text; a line ends at CR LF, or at LF or CR standing alone. A line end
// after the last line does not begin another line, so an empty text has no lines.
QStringList SplitLines(const QByteArray& text);
// Every line followed by CR LF, as 8-bit text (a character above 0xFF is written as '?').
QByteArray JoinLines(const QStringList& lines);

// The block file of a projector and source inside a directory: the directory text unchanged,
// the platform's directory separator, "Projector<address>_Source<source>.txt".
QString FileName(const QString& directory, int projector, int source);

// Reads the file whole into lines. A file that is not a regular one (a directory, a FIFO, a
// device, also behind a symbolic link) is never opened, and one larger than LargestFileSize is
// not read: false with "not a regular file" or "too large for a block file (N bytes)". On any
// other failure returns false with the system's reason.
bool Load(const QString& fileName, QStringList& lines, QString& reason);

// A block file read for a block to write into a projector or to compare.
struct TBlockRead {
    enum class Outcome {
        Block,      // a well-formed block file
        Missing,    // there is no such file
        Refused,    // no block file: not a regular file, too large, or not well-formed
        Unreadable, // the system cannot read it
    };
    Outcome outcome = Outcome::Missing;
    QStringList lines; // the file's lines, when it was read
    QByteArray block;  // the 240 bytes, when it is a well-formed block file
    // Unless Block: "not a regular file", "not a well-formed block file (line 6: 4 bytes where 10
    // belong)", or the system's reason.
    QString reason;
};
// Reads the file and takes its block only when it is a well-formed block file.
TBlockRead ReadBlock(const QString& fileName);
// Replaces the file with the lines at once: a failed or interrupted save leaves the file that was
// there untouched. A name that leads to no regular file (a device, a FIFO, a directory, also
// behind a symbolic link) is refused: "not a regular file". On failure returns false with the
// reason, the system's for the others.
bool Save(const QString& fileName, const QStringList& lines, QString& reason);

} // namespace BlockFile
