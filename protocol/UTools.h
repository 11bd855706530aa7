#pragma once

// Hexadecimal text forms of bytes.
//
// A byte string is a QByteArray and may hold any value, 0x00 included. Text is a QString read by
// 8-bit character codes, since block files are 8-bit text: a character above 0xFF (which only the
// operator can type, never a file) is read as '?' (0x3F), exactly as QString::toLatin1 writes it
// to an 8-bit file. That holds per UTF-16 code unit, so a character beyond U+FFFF reads as "??"
// and takes two places of the three-character grouping. None of these functions rejects text or
// reports an error; malformed text yields bytes by the digit rule of HexToByte.

#include <cstdint>
#include <QByteArray>
#include <QString>

namespace UTools
{

// Two upper-case hex digits, high nibble first.
QString ByteToHex(std::uint8_t b);
// The hex pair of the low 8 bits of n.
QString ByteToHex(std::int32_t n);

// The byte of the first two characters: 16 * digit(c1) + digit(c2) mod 256, where letters A-Z are
// lowered first, '0'..'9' count c - 0x30 and every other character (c - 0x61 + 10) mod 256.
// Characters after the second are ignored; a text shorter than two characters gives 0.
std::uint8_t HexToByte(const QString& text);

// Hex pairs separated by one blank; the empty string gives the empty text.
QString BytesToHexLine(const QByteArray& bytes);

// Reads the text in groups of three characters: each group gives HexToByte of its first two (0 for
// a lone last character), the third is skipped whatever it is. L characters give ceil(L / 3) bytes.
QByteArray HexLineToBytes(const QString& text);

} // namespace UTools
