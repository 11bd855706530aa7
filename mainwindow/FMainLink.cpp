// The line's views on the "Config" page: the send queue, the traffic log, the count of awaited
// answers, the time-out counter and the error flag. The line (Line.h) owns them; these controls
// show what it reports, and the traffic log goes to the log on disk as well, its noise summed up.

#include "ControlTag.h"
#include "FMain.h"
#include "DeskSettings.h"
#include "Line.h"
#include "LineLogDigest.h"
#include "LineView.h"
#include "OwnedLinePort.h"
#include "UTools.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>

namespace
{

constexpr int LogLineLimit = 100;

} // namespace

void TFormMain::ShowLine()
{
    connect(Line, &TLine::LogLine, this, &TFormMain::ShowOwnLogLine);
    connect(Line, &TLine::FrameQueued, this,
            [this](const QString& line) { LineView::Append(MemoSendQueue, line); });
    connect(Line, &TLine::FirstFrameTaken, this, [this] { LineView::RemoveFirst(MemoSendQueue); });
    connect(Line, &TLine::SendQueueCleared, this, [this] { MemoSendQueue->clear(); });
    // A run that gave up on its frames took them out of the middle of the queue.
    connect(Line, &TLine::QueuedFramesDropped, this, [this] {
        MemoSendQueue->clear();
        for (const TLine::TQueuedFrame& frame : Line->SendQueue())
            LineView::Append(MemoSendQueue, UTools::BytesToHexLine(frame.bytes));
    });
    connect(Line, &TLine::AwaitedAnswersChanged, this,
            [this](int n) { Labelaswercount->setText(QString::number(n)); });
    connect(Line, &TLine::TimeoutCounterChanged, this,
            [this](int n) { LabelTimeout->setText(QString::number(n)); });
    connect(Line, &TLine::ErrorFlagSet, this, [this](bool value) {
        UpdateTagged(CheckBoxErrorFlag, [&] { CheckBoxErrorFlag->setChecked(value); });
    });
}

void TFormMain::ShowLogLine(const QString& line, const TLogNoise& noise)
{
    ShowTrafficLine(line);
    if (LinkLog)
        LinkLog->Add(line, noise);
}

void TFormMain::ShowOwnLogLine(const QString& line, const TLogNoise& noise)
{
    // Through the line's owner, the owner's traffic log tells the line's traffic, the window's
    // frames among it; the window's own line tells only what its port does.
    const bool portLine = line.startsWith(QLatin1String("PORT"));
    if (!OwnedPort || portLine) {
        ShowLogLine(line, noise);
        return;
    }
    if (OwnedPort->ThroughOwner() && OwnedPort->IsOpen())
        return;
    if (OwnedPort->IsOpen() || !IsPortNumber(Line->ChosenPort())) {
        ShowLogLine(line, noise);
        return;
    }
    // Before the port has opened it is not known whose traffic log keeps the line: the window's
    // own, or the owner's. The lines wait for the day's log until it is.
    ShowTrafficLine(line);
    if (PendingLogLines.size() < LogLineLimit)
        PendingLogLines.append({line, noise});
}

void TFormMain::KeepPendingLogLines()
{
    const QList<QPair<QString, TLogNoise>> pending = std::exchange(PendingLogLines, {});
    if (!LinkLog || (OwnedPort && OwnedPort->ThroughOwner()))
        return;
    for (const auto& [line, noise] : pending)
        LinkLog->Add(line, noise);
}

void TFormMain::LogNotice(const QString& text)
{
    ShowLogLine(text, TLogNoise{});
}

void TFormMain::ShowTrafficLine(const QString& line)
{
    LineView::InsertFirst(MemoLog, line);
    while (LineView::LineCount(MemoLog) > LogLineLimit)
        LineView::RemoveLast(MemoLog);
}

void TFormMain::ButtonClearSendQueueClick()
{
    Line->ClearSendQueue();
}

void TFormMain::ButtonClearLogClick()
{
    MemoLog->clear();
}

void TFormMain::CheckBoxErrorFlagClick()
{
    if (!IsTagged(CheckBoxErrorFlag))
        Line->SetErrorFlag(CheckBoxErrorFlag->isChecked());
}
