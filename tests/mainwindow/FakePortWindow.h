#pragma once

// A main window on a FakeCommPortDriver with port 1 chosen and its timers stopped, so that send
// ticks come only from the test. The test program points XDG_CONFIG_HOME at a temporary directory
// before it creates the first window.

#include "FakeCommPortDriver.h"
#include "FMain.h"
#include "Line.h"
#include "LineView.h"

#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>

struct FakePortWindow {
    FakeCommPortDriver* port = new FakeCommPortDriver; // owned by the window
    QStringList messages;                              // every message box, by its text
    TFormMain form{Options()};

    FakePortWindow()
    {
        form.Line->StopSendTick();
        form.TimerStartup->stop();
        form.SetComPortIndex(1);
    }

    QStringList LogLines() const { return LineView::Lines(form.MemoLog); }
    QStringList QueueLines() const { return LineView::Lines(form.MemoSendQueue); }
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            form.Line->TimerSendTimer();
    }

private:
    TFormMainOptions Options()
    {
        TFormMainOptions options;
        options.port.reset(port);
        options.message = [this](TMessageKind, const QString& text) { messages.append(text); };
        options.confirm = [](const QString&) { return false; };
        return options;
    }
};
