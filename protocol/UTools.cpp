/*
 * Turns bytes into hex text and back. Both reading functions go through PairValue, so one digit
 * rule governs single pairs and whole lines alike.
 */
#include "UTools.h"

namespace UTools
{
namespace
{

constexpr char kDigits[] = "0123456789ABCDEF";

std::uint8_t EightBitCode(QChar c)
{
    const char16_t u = c.unicode();
    return u > 0xFF ? std::uint8_t('?') : std::uint8_t(u);
}

std::uint8_t DigitValue(QChar c)
{
    std::uint8_t code = EightBitCode(c);
    if (code >= 'A' && code <= 'Z')
        code = std::uint8_t(code - 'A' + 'a');
    if (code >= '0' && code <= '9')
        return std::uint8_t(code - 0x30);
    // Unsigned wrap-around covers what is no digit: a blank gives 0x20 - 0x61 + 10 = -55, stored
    // as 201.
    return std::uint8_t(code - 0x61 + 10);
}

std::uint8_t PairValue(QChar high, QChar low)
{
    return std::uint8_t(16 * DigitValue(high) + DigitValue(low));
}

} // namespace

QString ByteToHex(std::uint8_t b)
{
    const QChar pair[2] = {QChar(kDigits[b >> 4]), QChar(kDigits[b & 0x0F])};
    return QString(pair, 2);
}

QString ByteToHex(std::int32_t n)
{
    return ByteToHex(std::uint8_t(n & 0xFF));
}

std::uint8_t HexToByte(const QString& text)
{
    if (text.size() < 2)
        return 0;
    return PairValue(text[0], text[1]);
}

QString BytesToHexLine(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    // Two digits and a blank for each byte, less the final blank: 2 bytes make 5 characters. The
    // blanks are filled in here, so the loop writes digits only.
    QString line(3 * bytes.size() - 1, QChar(' '));
    QChar* out = line.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = std::uint8_t(bytes[i]);
        out[3 * i] = QChar(kDigits[b >> 4]);
        out[3 * i + 1] = QChar(kDigits[b & 0x0F]);
    }
    return line;
}

QByteArray HexLineToBytes(const QString& text)
{
    const qsizetype length = text.size();
    // Rounds up, so 4 characters give 2 bytes, the second 0 for its lone character.
    QByteArray bytes((length + 2) / 3, Qt::Uninitialized);
    char* out = bytes.data();
    for (qsizetype i = 0; i < length; i += 3)
        *out++ = char(i + 1 < length ? PairValue(text[i], text[i + 1]) : 0);
    return bytes;
}

} // namespace UTools
