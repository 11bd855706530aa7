#pragma once

// A main window on a ScriptedLine with port 1 chosen, for the block editor and the block
// sequencer. No timer fires by itself: the send ticks and the sequencer's ticks come from the
// test. The boxes and file dialogs are answered by the test and recorded. The test program points
// XDG_CONFIG_HOME at a temporary directory before it creates the first window.

#include "BlockRun.h"
#include "BrowseEdit.h"
#include "FMain.h"
#include "Line.h"
#include "LineView.h"
#include "ScriptedLine.h"

#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>

struct BlockWindow {
    struct Box {
        TMessageKind kind;
        QString text;
    };

    ScriptedLine* line = new ScriptedLine; // owned by the window
    QStringList questions;                 // every confirmation asked, by its text
    bool answerYes = true;
    QList<Box> boxes; // every message box
    QStringList printed; // every line for standard error
    QString openFileName;
    QString saveFileName;
    // Where each block file dialog was asked to open.
    QStringList dialogFolders;
    TFormMain form;

    // The window of a program started with these arguments, keeping the run journal given.
    explicit BlockWindow(const QStringList& arguments = {}, const QString& runJournal = {})
        : form(Options(arguments, runJournal))
    {
        form.Line->StopSendTick();
        form.TimerStartup->stop();
        form.SetComPortIndex(1);
    }

    // Lets the line and the send tick run until the link is quiet again, as the 50 ms ticks and
    // the data event do between two sequencer ticks. A port still opening holds the queue until
    // the test ends the opening.
    void Settle()
    {
        for (int round = 0; round < 1000; ++round) {
            if (line->HasAnswers())
                line->Deliver();
            else if (form.Line->AwaitedAnswers() == 0 &&
                     LineView::LineCount(form.MemoSendQueue) > 0 && !line->IsOpening())
                form.Line->TimerSendTimer();
            else
                return;
        }
        qFatal("the line did not settle");
    }

    // One sequencer tick, then the line settles.
    void SeqTick()
    {
        form.TimerBlocksTimer();
        Settle();
    }

    // Sequencer ticks until the run is no longer in progress; the number of ticks taken.
    int RunToEnd(int limit = 1000)
    {
        int ticks = 0;
        while (form.TimerBlocks->isActive() && ticks < limit) {
            SeqTick();
            ++ticks;
        }
        return ticks;
    }

    // The block view's lines as they stand (its plain text would show 0xA0 as a blank).
    QStringList BlockLines() const
    {
        QStringList lines;
        for (int k = 0; k < LineView::LineCount(form.MemoBlock); ++k)
            lines.append(LineView::Line(form.MemoBlock, k));
        return lines;
    }
    QStringList SeqLogLines() const { return LineView::Lines(form.MemoLogBlocks); }
    QStringList FastLogLines() const { return LineView::Lines(form.MemoLogFast); }
    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const Box& box : boxes)
            texts.append(box.text);
        return texts;
    }

private:
    TFormMainOptions Options(const QStringList& arguments, const QString& runJournal)
    {
        TFormMainOptions options;
        options.port.reset(line);
        options.arguments = arguments;
        options.runJournal = runJournal;
        options.printError = [this](const QString& text) { printed.append(text); };
        // A run's ticks come only from the test.
        options.blocksIntervalMs = 24 * 3600 * 1000;
        options.confirm = [this](const QString& text) {
            questions.append(text);
            return answerYes;
        };
        options.message = [this](TMessageKind kind, const QString& text) {
            boxes.append({kind, text});
        };
        options.chooseOpenFile = [this](const QString& folder) {
            dialogFolders.append(folder);
            return openFileName;
        };
        options.chooseSaveFile = [this](const QString& folder) {
            dialogFolders.append(folder);
            return saveFileName;
        };
        return options;
    }
};
