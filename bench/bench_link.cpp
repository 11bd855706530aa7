// Cost of the receiving side of the link and of the traffic log, in the real main window
// (offscreen): the data event fed a stream of answers in chunks of random size, one chunk of
// growing length, and the log under its 100-line limit. Each figure is a cost per answer or per
// line; set side by side for different lengths, the ratios show that the cost grows linearly.

#include "AnswerBytes.h"
#include "ConfigHome.h"
#include "DailyLogFile.h"
#include "FMain.h"
#include "Line.h"
#include "UBarco.h"

#include <QApplication>
#include <QByteArrayList>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

using AnswerBytes::Byte;
using AnswerBytes::Record;

constexpr int RecordsPerStream = 10000;
constexpr int BlocksPerStream = 100;
constexpr int MaxChunkSize = 2048;

// A block answer of random block bytes.
QByteArray RandomBlockAnswer(QRandomGenerator& random)
{
    QByteArray block;
    for (int i = 0; i < UBarco::BlockSize; ++i)
        block.append(char(random.bounded(256)));
    return AnswerBytes::BlockAnswer(Record(1, UBarco::Cmd::ReadBlock, 0, 0, 0x5D, 0), block);
}

// One answer record as a projector sends it: a source record or a colour value.
QByteArray AnswerRecord(QRandomGenerator& random)
{
    const auto addr = Byte(1 + random.bounded(16));
    if (random.bounded(2) == 0)
        return Record(addr, UBarco::Cmd::ReadSourceRecord, 0, 0, random.bounded(2) ? 3 : 93, 0);
    const auto valueId = Byte(UBarco::ValueId::RedGain + random.bounded(6));
    return Record(addr, UBarco::Cmd::ReadValue, valueId, 0, Byte(random.bounded(256)), 0);
}

// scale x (10,000 records and 100 block answers) in random order, cut into chunks of 1..2048.
QByteArrayList AnswerStream(int scale)
{
    QRandomGenerator random(2048);
    QByteArray stream;
    int records = RecordsPerStream * scale;
    int blocks = BlocksPerStream * scale;
    while (records + blocks > 0) {
        const bool block = int(random.bounded(records + blocks)) < blocks;
        stream += block ? RandomBlockAnswer(random) : AnswerRecord(random);
        (block ? blocks : records) -= 1;
    }
    QByteArrayList chunks;
    for (qsizetype at = 0; at < stream.size();) {
        const qsizetype size = 1 + random.bounded(MaxChunkSize);
        chunks.append(stream.mid(at, size));
        at += size;
    }
    return chunks;
}

std::unique_ptr<TFormMain> NewWindow(const QString& logDirectory = QString())
{
    TFormMainOptions options;
    options.logDirectory = logDirectory;
    options.message = [](TMessageKind, const QString&) {};
    options.confirm = [](const QString&) { return false; };
    auto form = std::make_unique<TFormMain>(std::move(options));
    form->Line->StopSendTick();
    form->TimerStartup->stop();
    return form;
}

void BM_AnswerStream(benchmark::State& state)
{
    const int scale = int(state.range(0));
    const QByteArrayList chunks = AnswerStream(scale);
    const auto form = NewWindow();
    for (auto _ : state) {
        for (const QByteArray& chunk : chunks)
            form->Line->ReceiveData(chunk);
    }
    if (!form->Line->HeldBytes().isEmpty())
        state.SkipWithError("the stream did not decode whole");
    state.counters["answers"] = (RecordsPerStream + BlocksPerStream) * scale;
    state.counters["per_answer"] = benchmark::Counter(
        (RecordsPerStream + BlocksPerStream) * scale,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnswerStream)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// One chunk of range(0) records; range(1) = 1 makes every record fail its checksum (garbage).
void BM_OneChunk(benchmark::State& state)
{
    const int records = int(state.range(0));
    const bool garbage = state.range(1) != 0;
    QRandomGenerator random(7);
    QByteArray chunk;
    for (int i = 0; i < records; ++i)
        chunk += garbage ? QByteArray(7, char(0xFF)) : AnswerRecord(random);
    const auto form = NewWindow();
    for (auto _ : state)
        form->Line->ReceiveData(chunk);
    state.counters["per_record"] = benchmark::Counter(
        records, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OneChunk)
    ->ArgNames({"records", "garbage"})
    ->ArgsProduct({{64, 292, 2336}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_Log(benchmark::State& state)
{
    constexpr int Lines = 100000;
    const auto form = NewWindow();
    const QString line = QStringLiteral("< RECORD: ADPR=01 CMD=4A DAT1=00 DAT2=00 DAT3=5D DAT4=00");
    for (auto _ : state) {
        for (int i = 0; i < Lines; ++i)
            form->Line->Log(line);
    }
    state.counters["per_line"] = benchmark::Counter(
        Lines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Log)->Unit(benchmark::kMillisecond);

// BM_Log with the lines also going to the day's log file. The file is written once per 700
// lines, as often as the log file's timer would write at the rate of BM_Log (one write per 50 ms).
void BM_LogToDisk(benchmark::State& state)
{
    constexpr int Lines = 100000;
    constexpr int LinesPerWrite = 700;
    QTemporaryDir logs;
    const auto form = NewWindow(logs.path());
    const QString line = QStringLiteral("< RECORD: ADPR=01 CMD=4A DAT1=00 DAT2=00 DAT3=5D DAT4=00");
    for (auto _ : state) {
        for (int i = 0; i < Lines; ++i) {
            form->Line->Log(line);
            if (i % LinesPerWrite == LinesPerWrite - 1)
                form->LogFile->Flush();
        }
        form->LogFile->Flush();
    }
    state.counters["per_line"] = benchmark::Counter(
        Lines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LogToDisk)->Unit(benchmark::kMillisecond);

// Baseline: Qt's own bounded log, a view that appends at the bottom and drops its first line
// beyond 100.
void BM_BaselineBoundedAppend(benchmark::State& state)
{
    constexpr int Lines = 100000;
    QPlainTextEdit view;
    view.setUndoRedoEnabled(false);
    view.setMaximumBlockCount(100);
    const QString line = QStringLiteral("< RECORD: ADPR=01 CMD=4A DAT1=00 DAT2=00 DAT3=5D DAT4=00");
    for (auto _ : state) {
        for (int i = 0; i < Lines; ++i)
            view.appendPlainText(line);
    }
    state.counters["per_line"] = benchmark::Counter(
        Lines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BaselineBoundedAppend)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The window runs offscreen, with its settings in a directory of its own.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TemporaryConfigHome configHome;
    QApplication application(argc, argv);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
