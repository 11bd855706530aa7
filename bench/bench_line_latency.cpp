// How long the link makes the operator and the projectors wait, with the main window on its real
// serial port over a pseudo-terminal whose master side plays the far end of the line:
//   - click to first byte: from a click on "Adjust" (QTest::mouseClick) to the first byte of its
//     frame at the far end; the far end answers each frame with ACK, and the next click waits
//     until the window has taken it. Beside it, the floor: the same nine bytes written by a bare
//     QSerialPort on a pseudo-terminal of its own.
//   - acknowledgement to next frame: after a pause of random length, two clicks queue two
//     frames; the far end takes the first, answers ACK and measures until the first byte of the
//     second, which the send tick after the acknowledgement sends.
//
//   bench_line_latency [clicks] [pairs]   (defaults 1000 and 200; headless unless QT_QPA_PLATFORM
//                                          is set)

#include "ConfigHome.h"
#include "FMain.h"
#include "Line.h"
#include "PortSettings.h"
#include "PseudoTerminal.h"
#include "SettingsStore.h"
#include "UBarco.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <QApplication>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// Adjust to projector 1, the frame that the click sends.
const QByteArray AdjustFrame = UBarco::BuildCommand(1, UBarco::Cmd::KeyAdjust, 0, 0, 0, 0);

// Nine bytes of ten bits at 9600 baud.
constexpr std::chrono::microseconds FrameTimeOnTheLine(9 * 10 * 1000000 / 9600);

struct Figures {
    double median, p90, max;
};

Figures Summarise(std::vector<double> micros)
{
    std::sort(micros.begin(), micros.end());
    const auto at = [&micros](double share) { return micros[size_t(share * (micros.size() - 1))]; };
    return {at(0.5), at(0.9), micros.back()};
}

// Reads at the far end until the first byte is there, then takes the rest of the frame; the time
// of the first byte.
double MicrosToFirstByte(PseudoTerminal& line, Clock::time_point start, qsizetype frameSize)
{
    const Clock::time_point deadline = start + std::chrono::seconds(5);
    QByteArray frame;
    while (frame.isEmpty() && Clock::now() < deadline)
        frame = line.ReadAvailable();
    const double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    while (frame.size() < frameSize && Clock::now() < deadline)
        frame += line.ReadAvailable();
    if (frame.size() != frameSize)
        qFatal("the frame did not arrive at the far end");
    return micros;
}

// Time to first byte for each of `count` sends; `send` puts one frame on the line and `settle`
// lets the sender take the answer.
std::vector<double> Measure(int count, PseudoTerminal& line, qsizetype frameSize,
                            const std::function<void()>& send, const std::function<void()>& settle)
{
    std::vector<double> micros;
    for (int i = 0; i <= count; ++i) {
        const Clock::time_point start = Clock::now();
        send();
        const double time = MicrosToFirstByte(line, start, frameSize);
        if (i > 0) // the first send opens the port
            micros.push_back(time);
        line.Write(QByteArray(1, char(0x06)));
        settle();
    }
    return micros;
}

// The far end's time from writing ACK for the first of two queued frames to the first byte of the
// second, for each of `pairs` pairs, while the window runs its event loop. The far end answers as a
// projector does at the earliest: once the frame's nine bytes have crossed the 9600-baud line.
std::vector<double> MeasureAckToNextFrame(int pairs, TFormMain& form, PseudoTerminal& line)
{
    const auto readFrame = [&form, &line](const char* which) {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
        QByteArray frame;
        while (frame.size() < AdjustFrame.size() && Clock::now() < deadline) {
            QCoreApplication::processEvents();
            frame += line.ReadAvailable();
        }
        if (frame != AdjustFrame)
            qFatal("the %s frame did not arrive at the far end", which);
        return Clock::now();
    };
    // An operator's clicks fall at any phase of the send tick: each pair starts after a pause
    // drawn evenly from zero to two tick periods, in which the window runs its event loop.
    QRandomGenerator pauses(14);
    std::vector<double> micros;
    for (int i = 0; i < pairs; ++i) {
        const Clock::time_point resume =
            Clock::now() + std::chrono::microseconds(pauses.bounded(100000));
        while (Clock::now() < resume)
            QCoreApplication::processEvents();
        QTest::mouseClick(form.SpeedButtonAdjust, Qt::LeftButton);
        QTest::mouseClick(form.SpeedButtonAdjust, Qt::LeftButton);
        const Clock::time_point sent = readFrame("first");
        while (Clock::now() < sent + FrameTimeOnTheLine)
            QCoreApplication::processEvents();
        const Clock::time_point acknowledged = Clock::now();
        line.Write(QByteArray(1, char(0x06)));
        const Clock::time_point next = readFrame("second");
        micros.push_back(std::chrono::duration<double, std::micro>(next - acknowledged).count());
        line.Write(QByteArray(1, char(0x06)));
        if (!QTest::qWaitFor([&form] { return form.Line->AwaitedAnswers() == 0; }, 5000))
            qFatal("the window did not take the acknowledgement");
    }
    return micros;
}

void Print(const char* what, const Figures& f)
{
    std::printf("%-44s median %7.1f us   90%% %7.1f us   max %8.1f us\n", what, f.median, f.p90,
                f.max);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TemporaryConfigHome configHome;
    QApplication application(argc, argv);
    const int clicks = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 200;

    PseudoTerminal windowLine;
    PseudoTerminal bareLine;
    if (!windowLine.IsOpen() || !bareLine.IsOpen())
        qFatal("no pseudo-terminal");
    PointCom1At(*OpenSettingsStore(), windowLine.SlavePath());

    TFormMain form;
    form.PageControl1->setCurrentWidget(form.TabSheet2);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        qFatal("the window was not shown");
    const auto acknowledged = [&form] {
        if (!QTest::qWaitFor([&form] { return form.Line->AwaitedAnswers() == 0; }, 5000))
            qFatal("the window did not take the acknowledgement");
    };
    const Figures window = Summarise(Measure(
        clicks, windowLine, AdjustFrame.size(),
        [&form] { QTest::mouseClick(form.SpeedButtonAdjust, Qt::LeftButton); }, acknowledged));
    const Figures ackToNext = Summarise(MeasureAckToNextFrame(pairs, form, windowLine));

    QSerialPort bare;
    bare.setPortName(bareLine.SlavePath());
    if (!bare.open(QIODevice::ReadWrite))
        qFatal("cannot open %s", qPrintable(bareLine.SlavePath()));
    const Figures floor = Summarise(Measure(
        clicks, bareLine, AdjustFrame.size(),
        [&bare] {
            bare.write(AdjustFrame);
            bare.flush();
        },
        [&bare] {
            bare.waitForReadyRead(5000);
            bare.readAll();
        }));

    std::printf("%d clicks on \"Adjust\", time until the first byte is at the far end\n", clicks);
    Print("window: click, queue, send tick, port write", window);
    Print("floor: QSerialPort write and flush", floor);
    std::printf("ratio of the medians: %.1f\n", window.median / floor.median);
    std::printf("%d pairs of queued frames, time from ACK to the first byte of the next frame\n",
                pairs);
    Print("window: data event, send tick, port write", ackToNext);
    return 0;
}
