// libFuzzer target for the block file reading rule: every input is read as the text of a block
// file, split into lines and turned into a block, and the block's own text must read back as the
// same block. The check of well-formed block files must hold to the reading rule: the lines it
// takes give the reading rule's bytes as they stand, and a text it refuses is named by a line 1
// to 24 or by its number of lines. A broken rule stops the run with the input that broke it. Built
// with -DQUORVANE_FUZZ=ON by clang (see tests/CMakeLists.txt); not part of CTest.

#include "BlockFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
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
    // A block's own lines are well-formed.
    Require(!BlockFile::FirstFault(blockLines));

    // A well-formed line is the block's own line but for the case of its letters and the blanks
    // at its end.
    const auto ownLine = [&](qsizetype k) {
        QString line = lines[k];
        while (line.endsWith(u' '))
            line.chop(1);
        return k < BlockFile::LinesPerBlock ? line.toUpper() == blockLines[k] : line.isEmpty();
    };
    const std::optional<BlockFile::TFault> fault = BlockFile::FirstFault(lines);
    // The lines before the one at fault, or all when none is, hold their bytes as they stand.
    const qsizetype fine = !fault ? lines.size()
                           : fault->line == 0
                               ? qMin(lines.size(), qsizetype(BlockFile::LinesPerBlock))
                               : fault->line - 1;
    for (qsizetype k = 0; k < fine; ++k)
        Require(ownLine(k));
    if (fault) {
        Require(!fault->problem.isEmpty());
        // A line of the block that is there, or the number of lines.
        Require(fault->line == 0
                    ? lines.size() != BlockFile::LinesPerBlock
                    : fault->line <= qMin(lines.size(), qsizetype(BlockFile::LinesPerBlock)));
        Require(fault->line >= 0);
    }
    return 0;
}
