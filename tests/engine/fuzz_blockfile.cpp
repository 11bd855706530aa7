// libFuzzer target for the block file reading rule: every input is read as the text of a block
// file, split into lines and turned into a block, and the block's own text must read back as the
// same block. A broken rule stops the run with the input that broke it. Built with
// -DQUORVANE_FUZZ=ON by clang (see tests/CMakeLists.txt); not part of CTest.

#include "BlockFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <QByteArray>
#include <QStringList>

namespace
{

void Require(bool rule)
{
    if (!rule)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = BlockFile::SplitLines(text);
    for (const QString& line : lines)
        Require(!line.contains(u'\r') && !line.contains(u'\n'));
    // Lines written as a file read back as the same lines.
    Require(BlockFile::SplitLines(BlockFile::JoinLines(lines)) == lines);

    // Any text gives a block of 240 bytes, whose own 24 lines give it back.
    const QByteArray block = BlockFile::BlockFromLines(lines);
    Require(block.size() == BlockFile::LinesPerBlock * BlockFile::BytesPerLine);
    const QStringList blockLines = BlockFile::LinesFromBlock(block);
    Require(blockLines.size() == BlockFile::LinesPerBlock);
    Require(BlockFile::BlockFromLines(blockLines) == block);
    Require(BlockFile::SplitLines(BlockFile::JoinLines(blockLines)) == blockLines);
    return 0;
}
