// libFuzzer target for the answer decoder: arbitrary bytes reach the line through the data event,
// in chunks, with and without an acknowledgement awaited, and with time-outs in between. No window
// and no event loop take part: the line and its decoder alone.
// After every event the line must be in one of its states: at most one acknowledgement awaited,
// the time-out counter in its range, and, with none awaited, nothing held but the
// start of an answer still to be completed. A broken rule stops the run with the input that broke
// it; so does a decoder that takes part of an answer. Built with -DQUORVANE_FUZZ=ON by clang (see
// tests/CMakeLists.txt); not part of CTest.
//
// Input: a sequence of chunks, each a header byte and up to 64 bytes. Header bits 0-5: the
// chunk's size - 1; bit 6: a frame is queued first, so that an acknowledgement is awaited; bit 7:
// a time-out's worth of send ticks runs first.

#include "AnswerDecoder.h"
#include "CommPortDriver.h"
#include "Line.h"
#include "UBarco.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <QCoreApplication>
#include <QTimer>

namespace
{

using UBarco::RecordSize;
constexpr qsizetype BlockAnswerSize = RecordSize + UBarco::BlockSize + 1;

// A port that always opens and swallows what is written; the fuzzer plays the projectors.
class SwallowingPort : public CommPortDriver
{
public:
    void SetPortNumber(int) override {}
    void Open() override
    {
        open = true;
        emit Opened();
    }
    bool IsOpen() const override { return open; }
    void Write(const QByteArray&) override {}
    void Close() override { open = false; }
    int OpenPortNumber() const override { return open ? 1 : 0; }
    QString OpenDeviceName() const override { return open ? QStringLiteral("fuzz") : QString(); }

private:
    bool open = false;
};

void Require(bool rule)
{
    if (!rule)
        std::abort();
}

// With no acknowledgement awaited, what is held is an incomplete answer: fewer than seven bytes,
// or a good record of a block read whose block has not all come.
bool HoldsOnlyAnIncompleteAnswer(const QByteArray& held)
{
    if (held.size() < RecordSize)
        return true;
    return quint8(held[1]) == UBarco::Cmd::ReadBlock && held.size() < BlockAnswerSize &&
           UBarco::Checksum(held.first(RecordSize - 1)) == quint8(held[RecordSize - 1]);
}

void CheckLine(const TLine& line)
{
    Require(line.AwaitedAnswers() == 0 || line.AwaitedAnswers() == 1);
    Require(line.TimeoutCounter() >= 1 && line.TimeoutCounter() <= TLine::TimeoutResetTicks);
    if (line.AwaitedAnswers() == 0)
        Require(HoldsOnlyAnIncompleteAnswer(line.HeldBytes()));
}

// The decoder alone takes whole answers or nothing: 7 bytes for a record (good or not), 248 for a
// block answer, none for an answer still incomplete.
void CheckDecoder(QByteArray rx)
{
    for (;;) {
        const qsizetype before = rx.size();
        const TAnswer answer = TakeAnswer(rx);
        const qsizetype taken = before - rx.size();
        switch (answer.kind) {
        case TAnswer::Kind::Incomplete:
        case TAnswer::Kind::BlockMissing:
            Require(taken == 0);
            return;
        case TAnswer::Kind::BadRecord:
        case TAnswer::Kind::Record:
            Require(taken == RecordSize);
            break;
        case TAnswer::Kind::Block:
            Require(answer.block.size() == UBarco::BlockSize);
            [[fallthrough]];
        case TAnswer::Kind::BadBlock:
            Require(taken == BlockAnswerSize);
            break;
        }
    }
}

TLine* Line = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    Line = new TLine(new SwallowingPort, 50);
    Line->StopSendTick();
    Line->ChoosePort(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const char*>(data);
    CheckDecoder(QByteArray(bytes, qsizetype(size)));

    TLine& line = *Line;
    line.DropHeldBytes();
    line.GiveUpAnswer();
    line.ClearSendQueue();

    for (std::size_t at = 0; at < size;) {
        const std::uint8_t header = data[at++];
        if (header & 0x80) {
            for (int tick = 0; tick < TLine::TimeoutResetTicks; ++tick)
                line.TimerSendTimer();
            CheckLine(line);
        }
        if (header & 0x40) {
            line.QueueFrame(UBarco::BuildCommand(1, UBarco::Cmd::ReadSourceRecord, 0, 0, 0, 0));
            CheckLine(line);
        }
        const std::size_t chunkSize = std::min<std::size_t>((header & 0x3F) + 1, size - at);
        if (chunkSize == 0)
            break;
        line.ReceiveData(QByteArray(bytes + at, qsizetype(chunkSize)));
        at += chunkSize;
        CheckLine(line);
    }
    return 0;
}
