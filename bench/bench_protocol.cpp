// Cost of the protocol work done for one data block: building its block-write frame and turning
// the block into a hex line and back (the send queue holds every frame as a hex line, the block
// view and block files hold blocks as hex text). Each is set beside a baseline, the least work
// that produces the same result with Qt's own helpers, so the figures read as ratios.

#include "UBarco.h"
#include "UTools.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>

#include <benchmark/benchmark.h>

namespace
{

const QByteArray& Block()
{
    static const QByteArray block = [] {
        QRandomGenerator random(240);
        QByteArray bytes(UBarco::BlockSize, '\0');
        for (char& c : bytes)
            c = char(random.bounded(256));
        return bytes;
    }();
    return block;
}

void BM_BuildBlockWrite(benchmark::State& state)
{
    const QByteArray& block = Block();
    for (auto _ : state) {
        QByteArray frame =
            UBarco::BuildBlockWrite(7, UBarco::Cmd::WriteBlock, 0x12, 0x34, 0x56, 0x78, block);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_BuildBlockWrite);

// Baseline: a fresh 250-byte frame that copies the block, with no offset search and no sums.
void BM_BaselineCopyFrame(benchmark::State& state)
{
    const QByteArray& block = Block();
    for (auto _ : state) {
        QByteArray frame(UBarco::BlockWriteFrameSize, '\0');
        std::copy(block.begin(), block.end(), frame.begin() + 9);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_BaselineCopyFrame);

void BM_BytesToHexLine(benchmark::State& state)
{
    const QByteArray& block = Block();
    for (auto _ : state) {
        QString line = UTools::BytesToHexLine(block);
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_BytesToHexLine);

// Baseline: Qt's hex form with blanks, made upper case and widened to a QString.
void BM_BaselineQtToHex(benchmark::State& state)
{
    const QByteArray& block = Block();
    for (auto _ : state) {
        QString line = QString::fromLatin1(block.toHex(' ').toUpper());
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_BaselineQtToHex);

void BM_HexLineToBytes(benchmark::State& state)
{
    const QString line = UTools::BytesToHexLine(Block());
    for (auto _ : state) {
        QByteArray bytes = UTools::HexLineToBytes(line);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_HexLineToBytes);

// Baseline: Qt's reading of hex text, which skips the blanks, from the same QString.
void BM_BaselineQtFromHex(benchmark::State& state)
{
    const QString line = UTools::BytesToHexLine(Block());
    for (auto _ : state) {
        QByteArray bytes = QByteArray::fromHex(line.toLatin1());
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_BaselineQtFromHex);

} // namespace

BENCHMARK_MAIN();
