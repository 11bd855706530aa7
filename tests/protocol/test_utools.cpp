/*
 * Checks the conversions between bytes and upper-case hex text in both directions, for a single
 * byte and for a whole line of bytes. A method ending in _data fills a table, and Qt Test runs the
 * method of the same name without that ending once per row. The tables also fix what malformed
 * text gives: it is not refused, but cut into groups of three characters that give one byte each.
 * Sweeps over all 256 byte values and over generated samples then check that reading a line undoes
 * writing it.
 */
#include "UTools.h"

#include <QRandomGenerator>
#include <QTest>

#include <cstdint>
#include <limits>

using UTools::BytesToHexLine;
using UTools::ByteToHex;
using UTools::HexLineToBytes;
using UTools::HexToByte;

namespace
{

// Takes numbers instead of a string literal, so that 0x00 can stand at any position; a QByteArray
// made from a plain literal ends at its first zero.
QByteArray Bytes(std::initializer_list<std::uint8_t> values)
{
    QByteArray bytes;
    for (const std::uint8_t b : values)
        bytes.append(char(b));
    return bytes;
}

// A byte string of the given length, every value equally likely.
QByteArray RandomBytes(QRandomGenerator& random, qsizetype length)
{
    QByteArray bytes(length, '\0');
    // bounded(256) leaves out its upper limit, so the results run from 0 to 255.
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// The form of a hex line, checked character by character: pairs of upper-case hex digits at
// positions 3i and 3i + 1, one blank at 3i + 2, none at the end.
bool IsWellFormedHexLine(const QString& line, qsizetype byteCount)
{
    // n bytes take 2n digits and n - 1 blanks, so three bytes give 8 characters. No bytes need a
    // case of their own, because the formula would ask for a size of -1.
    if (line.size() != (byteCount == 0 ? 0 : 3 * byteCount - 1))
        return false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        const bool ok = i % 3 == 2 ? c == QChar(' ')
                                   : (c >= QChar('0') && c <= QChar('9')) ||
                                         (c >= QChar('A') && c <= QChar('F'));
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

// A table-driven test needs two slots here whose names differ only by _data, because Qt Test pairs
// them by name.
class TestUTools : public QObject
{
    Q_OBJECT
private slots:
    void byteToHex_data();
    void byteToHex();
    void byteToHexEveryByte();
    void byteToHexInteger_data();
    void byteToHexInteger();

    void hexToByte_data();
    void hexToByte();
    void digitValue_data();
    void digitValue();
    void hexToByteReadsEveryPairBack();

    void bytesToHexLine_data();
    void bytesToHexLine();
    void hexLineToBytes_data();
    void hexLineToBytes();
    void hexLineToBytesLength();

    void roundTripEverySingleByte();
    void roundTripRandomSweep();

    void charactersAboveLatin1_data();
    void charactersAboveLatin1();
};

void TestUTools::byteToHex_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("hex");
    QTest::newRow("0") << 0 << "00";
    QTest::newRow("10") << 10 << "0A";
    QTest::newRow("255") << 255 << "FF";
    QTest::newRow("high nibble only") << 0xA0 << "A0";
}

void TestUTools::byteToHex()
{
    QFETCH(int, value);
    QFETCH(QString, hex);
    QCOMPARE(ByteToHex(std::uint8_t(value)), hex);
}

void TestUTools::byteToHexEveryByte()
{
    // asprintf gives a reference that does not depend on the tested code. The counter is an int
    // because a std::uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int b = 0; b < 256; ++b)
        QCOMPARE(ByteToHex(std::uint8_t(b)), QString::asprintf("%02X", b));
}

void TestUTools::byteToHexInteger_data()
{
    QTest::addColumn<qint32>("value");
    QTest::addColumn<QString>("hex");
    // 258 is 0x102, of which the low eight bits are 02.
    QTest::newRow("258") << qint32(258) << "02";
    QTest::newRow("small") << qint32(0x3C) << "3C";
    QTest::newRow("only the low byte") << qint32(0x12345678) << "78";
    QTest::newRow("-1") << qint32(-1) << "FF";
    QTest::newRow("most negative") << std::numeric_limits<qint32>::min() << "00";
}

void TestUTools::byteToHexInteger()
{
    QFETCH(qint32, value);
    QFETCH(QString, hex);
    // The value goes in without a cast, unlike in byteToHex, so the reduction to the low byte
    // happens in the call and not in the test.
    QCOMPARE(ByteToHex(value), hex);
}

void TestUTools::hexToByte_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("byte");
    // Fewer than two characters give 0x00, even if the one present is a digit: "7" is not read as
    // 0x07.
    QTest::newRow("empty") << "" << 0x00;
    QTest::newRow("one character") << "7" << 0x00;
    QTest::newRow("lower case") << "0a" << 0x0A;
    QTest::newRow("upper case") << "0A" << 0x0A;
    QTest::newRow("mixed case") << "fF" << 0xFF;
    QTest::newRow("third character ignored") << "ABC" << 0xAB;
    QTest::newRow("rest of a line ignored") << "12 34 56" << 0x12;
    // The byte is 16 times the first digit value plus the second, cut to eight bits. With 16 for
    // g, "g0" gives 256, which becomes 0x00, and "0g" gives 0x10.
    QTest::newRow("g high") << "g0" << 0x00;
    QTest::newRow("g low") << "0g" << 0x10;
    // A blank has the digit value 201, so this is 201 * 16 + 1 = 3217, and its low eight bits are
    // 0x91.
    QTest::newRow("blank high") << " 1" << 0x91;
}

void TestUTools::hexToByte()
{
    QFETCH(QString, text);
    QFETCH(int, byte);
    QCOMPARE(int(HexToByte(text)), byte);
}

// The digit value of a character shows as the byte of "0" followed by it.
void TestUTools::digitValue_data()
{
    QTest::addColumn<QChar>("character");
    QTest::addColumn<int>("value");
    QTest::newRow("0") << QChar('0') << 0;
    QTest::newRow("9") << QChar('9') << 9;
    QTest::newRow("a") << QChar('a') << 10;
    QTest::newRow("f") << QChar('f') << 15;
    QTest::newRow("A") << QChar('A') << 10;
    QTest::newRow("F") << QChar('F') << 15;
    // Letters after f go on counting, up to 35 for z, in both cases.
    QTest::newRow("g") << QChar('g') << 16;
    QTest::newRow("G") << QChar('G') << 16;
    QTest::newRow("z") << QChar('z') << 35;
    QTest::newRow("Z") << QChar('Z') << 35;
    // Characters that are neither digits nor letters follow the same formula as lower-case
    // letters, code minus 87, modulo 256. A blank is 32 - 87 = -55, which becomes 201.
    QTest::newRow("blank") << QChar(' ') << 201;
    QTest::newRow("colon, just after 9") << QChar(':') << 227;
    QTest::newRow("slash, just before 0") << QChar('/') << 216;
    QTest::newRow("at sign, just before A") << QChar('@') << 233;
    QTest::newRow("bracket, just after Z") << QChar('[') << 4;
    QTest::newRow("backquote, just before a") << QChar('`') << 9;
    QTest::newRow("brace, just after z") << QChar('{') << 36;
    QTest::newRow("NUL") << QChar(0x00) << 169;
    QTest::newRow("0xFF") << QChar(0xFF) << 168;
    // Only ASCII letters are lowered: A grave (0xC0) keeps its code, it is not read as 0xE0.
    QTest::newRow("A grave") << QChar(0xC0) << 105;
    // 224 - 87 = 137, against 192 - 87 = 105 in the row above; if A grave were lowered too, both
    // rows would give 137.
    QTest::newRow("a grave") << QChar(0xE0) << 137;
}

void TestUTools::digitValue()
{
    QFETCH(QChar, character);
    QFETCH(int, value);
    QCOMPARE(int(HexToByte(QString(QChar('0')) + character)), value);
}

void TestUTools::hexToByteReadsEveryPairBack()
{
    for (int b = 0; b < 256; ++b) {
        const QString pair = ByteToHex(std::uint8_t(b));
        QCOMPARE(int(HexToByte(pair)), b);
        // ByteToHex writes upper case, so the lowered copy is what brings the digits a to f into
        // the sweep.
        QCOMPARE(int(HexToByte(pair.toLower())), b);
    }
}

void TestUTools::bytesToHexLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("line");
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("one zero byte") << Bytes({0x00}) << "00";
    QTest::newRow("three bytes") << Bytes({0x02, 0xFF, 0x10}) << "02 FF 10";
    QTest::newRow("zero bytes inside") << Bytes({0x00, 0x00, 0xAB, 0x00}) << "00 00 AB 00";
}

void TestUTools::bytesToHexLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, line);
    QCOMPARE(BytesToHexLine(bytes), line);
}

void TestUTools::hexLineToBytes_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("hex line") << "02 FF 10" << Bytes({0x02, 0xFF, 0x10});
    QTest::newRow("lower case") << "ab cd" << Bytes({0xAB, 0xCD});
    QTest::newRow("comma as separator") << "AB,CD" << Bytes({0xAB, 0xCD});
    // The blank is the third character of its group and is skipped, so it adds no byte. In "AB CD
    // " the seventh character starts a third group, which is too short for a pair and gives 0x00.
    QTest::newRow("trailing blank") << "AB " << Bytes({0xAB});
    QTest::newRow("trailing blank after two") << "AB CD " << Bytes({0xAB, 0xCD});
    QTest::newRow("two trailing blanks") << "AB CD  " << Bytes({0xAB, 0xCD, 0x00});
    // The groups are "ABC" and "D": C stands where the separator belongs and is dropped, and D
    // alone gives 0x00.
    QTest::newRow("missing blank") << "ABCD" << Bytes({0xAB, 0x00});
    // The second group is " CD", so the pair read is blank and C, 0x90 + 0x0C = 0x9C, and D is
    // dropped as the separator.
    QTest::newRow("extra blank") << "AB  CD" << Bytes({0xAB, 0x9C});
    QTest::newRow("leading blank") << " AB" << Bytes({0x9A});
    QTest::newRow("one character") << "A" << Bytes({0x00});
    QTest::newRow("empty") << "" << QByteArray();
    QTest::newRow("zero bytes") << "00 00 00" << Bytes({0x00, 0x00, 0x00});
}

void TestUTools::hexLineToBytes()
{
    QFETCH(QString, line);
    QFETCH(QByteArray, bytes);
    QCOMPARE(HexLineToBytes(line), bytes);
}

// Any text of L characters gives ceil(L / 3) bytes, whatever its characters are.
void TestUTools::hexLineToBytesLength()
{
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    QRandomGenerator random(20240601);
    for (int length = 0; length <= 64; ++length) {
        QString text(length, QChar(' '));
        for (QChar& c : text)
            c = QChar(char16_t(random.bounded(0x20, 0x7F)));
        // Adding 2 before the integer division rounds up: lengths 4, 5 and 6 all give 2.
        QCOMPARE(HexLineToBytes(text).size(), (length + 2) / 3);
    }
}

void TestUTools::roundTripEverySingleByte()
{
    for (int b = 0; b < 256; ++b) {
        const QByteArray bytes(1, char(b));
        const QString line = BytesToHexLine(bytes);
        QCOMPARE(line, ByteToHex(std::uint8_t(b)));
        QCOMPARE(HexLineToBytes(line), bytes);
    }
}

void TestUTools::roundTripRandomSweep()
{
    QRandomGenerator random(708);
    QList<QByteArray> samples = {QByteArray(), QByteArray(1, '\0'), QByteArray(250, '\0')};
    QByteArray everyValue;
    for (int b = 0; b < 256; ++b)
        everyValue.append(char(b));
    samples << everyValue;
    // Lengths run from 0 to 299, so empty samples can occur here too.
    for (int i = 0; i < 2000; ++i)
        samples << RandomBytes(random, random.bounded(0, 300));
    // Strings mostly of 0x00 catch any handling as a NUL-terminated string.
    for (int i = 0; i < 200; ++i) {
        // The length is at least 1, because the next line needs a valid index to write to.
        QByteArray bytes(random.bounded(1, 300), '\0');
        bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
        samples << bytes;
    }

    for (const QByteArray& bytes : samples) {
        const QString line = BytesToHexLine(bytes);
        // The round trip alone would not notice a wrong separator, since HexLineToBytes ignores
        // every third character; hence the separate check of the form.
        QVERIFY2(IsWellFormedHexLine(line, bytes.size()), qPrintable(line));
        QCOMPARE(HexLineToBytes(line), bytes);
        QCOMPARE(HexLineToBytes(line.toLower()), bytes);
    }
}

// Characters above 0xFF read as '?', one per UTF-16 code unit, as an 8-bit file would hold them.
void TestUTools::charactersAboveLatin1_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // '?' has the digit value 232.
    QTest::newRow("CJK high") << QString::fromUtf8("\u4E2D1") << Bytes({0x81});
    // This is 1 * 16 + 232 = 248, or 0xF8. With the '?' first, as in the row above, 232 * 16 + 1 =
    // 3713 keeps 0x81 in its low eight bits.
    QTest::newRow("CJK low") << QString::fromUtf8("1\u4E2D") << Bytes({0xF8});
    QTest::newRow("Euro sign in a line")
        << QString::fromUtf8("AB \u20AC0 CD") << Bytes({0xAB, 0x80, 0xCD});
    // A character beyond U+FFFF is two code units, "??", and fills a whole pair.
    QTest::newRow("beyond U+FFFF") << QString::fromUtf8("\U0001F600 AB") << Bytes({0x68, 0xAB});
}

void TestUTools::charactersAboveLatin1()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(HexLineToBytes(text), bytes);
    // Replacing the characters by '?' beforehand must change nothing, which ties the result to the
    // Latin-1 conversion.
    QCOMPARE(HexLineToBytes(QString::fromLatin1(text.toLatin1())), bytes);
    // HexToByte looks at the first two characters only, so it must agree with the first byte of
    // the line.
    QCOMPARE(HexToByte(text), std::uint8_t(bytes[0]));
}

QTEST_APPLESS_MAIN(TestUTools)
#include "test_utools.moc"
