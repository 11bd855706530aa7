// libFuzzer target for the answer decoder: arbitrary bytes reach the main window through the data
// event, in chunks, with and without an acknowledgement awaited, and with time-outs in between.
// After every event the link must be in one of its states: at most one acknowledgement awaited,
// the time-out counter in its range, and, with none awaited, nothing left in RxBuffer but the
// start of an answer still to be completed. A broken rule stops the run with the input that broke
// it. Built with -DQUORVANE_FUZZ=ON by clang (see tests/CMakeLists.txt); not part of CTest.
//
// Input: a sequence of chunks, each a header byte and up to 64 bytes. Header bits 0-5: the
// chunk's size - 1; bit 6: a frame is queued first, so that an acknowledgement is awaited; bit 7:
// a time-out's worth of send ticks runs first.

#include "CommPortDriver.h"
#include "FMain.h"
#include "Line.h"
#include "UBarco.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

namespace
{

constexpr int RecordSize = 7;
constexpr qsizetype BlockAnswerSize = RecordSize + UBarco::BlockSize + 1;

// A port that always opens and swallows what is written; the fuzzer plays the projectors.
class SwallowingPort : public CommPortDriver
{
public:
    void SetPortNumber(int) override {}
    bool Open() override { return open = true; }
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

void CheckLink(const TFormMain& form)
{
    Require(form.Line->AwaitedAnswers == 0 || form.Line->AwaitedAnswers == 1);
    Require(form.Line->TimeoutCounter >= 1 && form.Line->TimeoutCounter <= TLine::TimeoutResetTicks);
    if (form.Line->AwaitedAnswers == 0)
        Require(HoldsOnlyAnIncompleteAnswer(form.Line->RxBuffer));
}

TFormMain* Form = nullptr;

} // namespace

// Fontconfig allocates its caches when the window lays out its first text and keeps them for the
// life of the process: not a leak of the window.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's settings go to a directory of this run's own.
    static QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    static QApplication application(*argc, *argv);
    TFormMainOptions options;
    options.port = std::make_unique<SwallowingPort>();
    options.message = [](TMessageKind, const QString&) {};
    Form = new TFormMain(std::move(options));
    Form->Line->TimerSend->stop();
    Form->TimerStartup->stop();
    Form->SetComPortIndex(1);
    Form->SetCurrentProjector(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFormMain& form = *Form;
    form.Line->RxBuffer.clear();
    form.Line->SetAwaitedAnswers(0);
    form.Line->SetTimeoutCounter(TLine::TimeoutResetTicks);
    form.ButtonClearSendQueueClick();
    form.ButtonClearLogClick();

    const auto* bytes = reinterpret_cast<const char*>(data);
    for (std::size_t at = 0; at < size;) {
        const std::uint8_t header = data[at++];
        if (header & 0x80) {
            for (int tick = 0; tick < TLine::TimeoutResetTicks; ++tick)
                form.Line->TimerSendTimer();
            CheckLink(form);
        }
        if (header & 0x40) {
            form.Line->QueueFrame(UBarco::BuildCommand(1, UBarco::Cmd::ReadSourceRecord, 0, 0, 0, 0));
            CheckLink(form);
        }
        const std::size_t chunkSize = std::min<std::size_t>((header & 0x3F) + 1, size - at);
        if (chunkSize == 0)
            break;
        form.Line->ReceiveData(QByteArray(bytes + at, qsizetype(chunkSize)));
        at += chunkSize;
        CheckLink(form);
    }
    // In the program every data event comes from the event loop, which also handles what the
    // window posts (layout and update requests, deferred deletions): so does each input here.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
