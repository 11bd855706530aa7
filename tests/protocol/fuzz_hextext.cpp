// libFuzzer target for the hex text forms: every input is read as 8-bit text and as UTF-16 text
// by HexToByte and HexLineToBytes, and its bytes go through BytesToHexLine and back. A broken
// rule stops the run with the input that broke it. Built with -DQUORVANE_FUZZ=ON by clang (see
// tests/CMakeLists.txt); not part of CTest.

#include "UTools.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <QByteArray>
#include <QString>

namespace
{

void Require(bool rule)
{
    if (!rule)
        std::abort();
}

void ReadText(const QString& text)
{
    const QByteArray bytes = UTools::HexLineToBytes(text);
    // Every group of three characters gives one byte, a short last group included.
    Require(bytes.size() == (text.size() + 2) / 3);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        Require(quint8(bytes[i]) == UTools::HexToByte(text.mid(3 * i, 2)));
    // The bytes read back from their own hex line unchanged.
    Require(UTools::HexLineToBytes(UTools::BytesToHexLine(bytes)) == bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    ReadText(QString::fromLatin1(input));
    ReadText(QString(reinterpret_cast<const QChar*>(data), qsizetype(size / 2)));

    const QString line = UTools::BytesToHexLine(input);
    Require(line.size() == (input.isEmpty() ? 0 : 3 * input.size() - 1));
    Require(UTools::HexLineToBytes(line) == input);
    return 0;
}
