// Time from a click on a remote-control key to the first byte of its frame at the far end of the
// line: the main window with its real serial port on a pseudo-terminal, clicked on "Adjust" with
// QTest::mouseClick; the far end is the terminal's master side, which also answers each frame
// with ACK so that the next click goes out at once. Beside it, the floor: the same nine bytes
// written by a bare QSerialPort on a pseudo-terminal of its own.
//
//   bench_click_to_byte [clicks]      (default 1000; runs headless unless QT_QPA_PLATFORM is set)

#include "ConfigHome.h"
#include "FMain.h"
#include "PortSettings.h"
#include "PseudoTerminal.h"
#include "SettingsStore.h"
#include "UBarco.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <QApplication>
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
        if (!QTest::qWaitFor([&form] { return form.AwaitedAnswers == 0; }, 5000))
            qFatal("the window did not take the acknowledgement");
    };
    const Figures window = Summarise(Measure(
        clicks, windowLine, AdjustFrame.size(),
        [&form] { QTest::mouseClick(form.SpeedButtonAdjust, Qt::LeftButton); }, acknowledged));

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
    return 0;
}
