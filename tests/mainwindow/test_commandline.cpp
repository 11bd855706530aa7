// Runs started from the command line, as a script starts them before a show: a fast setup (/V3,
// /V2) or a compare (/C3, /C2) over scripted projectors. How each one ends, the exit status it
// leaves and the one closing line it has for standard output.

#include "BlockFile.h"
#include "BlockFileText.h"
#include "BlockWindow.h"
#include "ConfigHome.h"
#include "TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// Ticks of the sequence that one projector takes with both its sources. The row that closes the
// window after projector 1 ticks exactly this often, so a change in the steps per projector moves
// the point of the close and with it the expected closing line.
constexpr int TicksPerProjector = 21;

// A window started with the arguments on scripted projectors 1 and 2; both set directories hold
// the projectors' own blocks.
struct CommandLineWindow : BlockWindow {
    QTemporaryDir set31;
    QTemporaryDir set232;

    // Building the window does not start the run: the tests call TimerStartupTimer() themselves
    // and use the time before it to put a fault in place.
    explicit CommandLineWindow(const QStringList& arguments) : BlockWindow(arguments)
    {
        form.SetFirstProjector(1);
        form.SetLastProjector(2);
        for (int p : {1, 2})
            for (int s : {3, 93}) {
                line->blocks[{p, s}] = ScriptedLine::Block(p * 100 + s);
                for (const QTemporaryDir* set : {&set31, &set232})
                    WriteFile(BlockFile::FileName(set->path(), p, s),
                              BlockFileText(line->blocks[{p, s}]));
            }
        form.EditPath31->SetPath(set31.path());
        form.EditPath232->SetPath(set232.path());
        // The tests tell by isVisible() whether the window was closed. A window never shown would
        // look closed in the rows where it has to stay open.
        form.show();
    }
    // Runs while the form still exists, as the base is destroyed last. A row that ends with the
    // window unattended would otherwise hand its cursor on to the next row, since all rows share
    // one application object.
    ~CommandLineWindow()
    {
        if (form.Unattended)
            form.SetUnattended(false); // the busy cursor is the application's
    }
};

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;

private slots:
    // The fault word is only a key: the test matches it in its conditions before or after the
    // start of the run, and a word it does not know changes nothing. A new kind of fault needs its
    // branch there as well as a row here.
    void runEndsWithExitStatusAndClosingLine_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("fault"); // what goes wrong on the way
        QTest::addColumn<bool>("closes");   // the program closes itself
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("closingLine"); // %1: the block directory of the run

        // Two projectors with sources 3 and 93 make the 4 blocks. Of the fast setup rows in which
        // the test does not close the window, only this one ends with it closed; after a failure
        // it stays open for the operator.
        QTest::newRow("/V3, every block written")
            << "/V3"
            << "" << true << 0
            << "quorvane: fast setup 3.1 finished: 4 blocks written to projectors 1..2";
        QTest::newRow("/v2, a block refused")
            << "/v2"
            << "nak" << false << 1
            << "quorvane: fast setup 2.32 failed: 1 block was refused by projectors 1..2";
        QTest::newRow("/V3, a file missing")
            << "/V3"
            << "nofile" << false << 1
            << "quorvane: fast setup 3.1 halted at projector 2 source 93: can not find file "
               "\"%1Projector2_Source93.txt\"";
        // The flag is set after one tick, so the run is still at its first block, projector 1
        // source 3.
        QTest::newRow("/V3, aborted")
            << "/V3"
            << "abort" << false << 1
            << "quorvane: fast setup 3.1 aborted at projector 1 source 3: the error flag was set";
        // Here the test closes the window, so it is gone with status 1: being closed says nothing
        // about success.
        QTest::newRow("/V3, window closed first")
            << "/V3"
            << "close" << true << 1
            << "quorvane: fast setup 3.1 stopped at projector 1 source 3: the window was closed "
               "first";
        // Step 13 has taken projector 2 in hand, but nothing was sent to it yet.
        QTest::newRow("/V3, window closed once projector 1 is done")
            << "/V3"
            << "close after projector 1" << true << 1
            << "quorvane: fast setup 3.1 stopped after projector 1: the window was closed first";
        // A compare closes the window in each of its rows, whatever it finds. What a script learns
        // of the outcome lies in the status and the closing line.
        QTest::newRow("/C3, every block equal")
            << "/C3"
            << "" << true << 0
            << "quorvane: compare with set 3.1 finished: all 4 blocks of projectors 1..2 equal "
               "to the block files";
        QTest::newRow("/c2, a block differs")
            << "/c2"
            << "differs" << true << 1
            << "quorvane: compare with set 2.32 finished: not every block of projectors 1..2 "
               "equal to its block file (3 equal, 1 different)";
        // The missing file that halts a fast setup is only one more result to a compare: the run
        // finishes and counts 3 equal and 1 without a file.
        QTest::newRow("/C3, a file missing")
            << "/C3"
            << "nofile" << true << 1
            << "quorvane: compare with set 3.1 finished: not every block of projectors 1..2 "
               "equal to its block file (3 equal, 1 no file)";
        QTest::newRow("/C3, aborted")
            << "/C3"
            << "abort" << true << 1
            << "quorvane: compare with set 3.1 aborted at projector 1 source 3: the error flag "
               "was set";
        QTest::newRow("/V3, the port does not open")
            << "/V3"
            << "noport" << false << 1
            << "quorvane: fast setup 3.1 aborted at projector 1 source 3: PORT: cannot open "
               "/dev/ttyFAKE0: Permission denied";
        QTest::newRow("/C3, the port does not open")
            << "/C3"
            << "noport" << true << 1
            << "quorvane: compare with set 3.1 aborted at projector 1 source 3: PORT: cannot "
               "open /dev/ttyFAKE0: Permission denied";
        QTest::newRow("/V3, the projectors do not answer")
            << "/V3"
            << "silent" << false << 1
            << "quorvane: fast setup 3.1 aborted at projector 1 source 3: no answer within 30 "
               "ticks";
        // The step that cannot read its file is what stops the run, not the projectors.
        QTest::newRow("/V3, a block file that cannot be read")
            << "/V3"
            << "unreadable" << false << 1
            << "quorvane: fast setup 3.1 aborted at projector 1 source 3: can not read file "
               "\"%1Projector1_Source3.txt\": ";
        QTest::newRow("/C3, a stray byte while an acknowledgement is awaited")
            << "/C3"
            << "stray" << true << 1
            << "quorvane: compare with set 3.1 aborted at projector 1 source 3: the byte 41 came "
               "where an acknowledgement was awaited";
        QTest::newRow("/C3, empty range")
            << "/C3"
            << "empty" << true << 1
            << "quorvane: compare with set 3.1 did not start: No projector in the range 3 to 2: "
               "nothing was read or written.";
        QTest::newRow("/V3, empty set directory")
            << "/V3"
            << "nodir" << false << 1
            << "quorvane: fast setup 3.1 did not start: \"Fast setup directory for block files "
               "version 3.1\" is empty: choose the directory of the block files first. Nothing "
               "was read or written.";
        QTest::newRow("/c2, empty set directory")
            << "/c2"
            << "nodir" << true << 1
            << "quorvane: compare with set 2.32 did not start: \"Fast setup directory for block "
               "files version 2.32\" is empty: choose the directory of the block files first. "
               "Nothing was read or written.";
        QTest::newRow("no switch") << ""
                                   << "" << false << 0 << "";
    }

    // Faults in files, settings and the line are put in place before the start; the abort, the
    // stray byte and the close need a run under way and come after it.
    void runEndsWithExitStatusAndClosingLine()
    {
        QFETCH(QString, argument);
        QFETCH(QString, fault);
        QFETCH(bool, closes);
        QFETCH(int, status);
        QFETCH(QString, closingLine);
        // An empty argument becomes an empty list, not a list with one empty string, so the row
        // without a switch is a start without arguments.
        CommandLineWindow w(argument.isEmpty() ? QStringList{} : QStringList{argument});
        // The last character picks the set: "/v2" and "/c2" take 2.32, the others, also the row
        // without a switch, 3.1. The letter before it is not looked at, so its case does not
        // matter here.
        const QString set = argument.endsWith('2') ? w.set232.path() : w.set31.path();
        const QString file93 = BlockFile::FileName(set, 2, 93);
        // The last condition does work besides testing: it swaps the file for an unreadable one,
        // and only for the fault "unreadable", because && stops before the call otherwise. Where
        // the swap cannot be made the row is skipped.
        if (fault == "nak")
            w.line->rejectWrite.insert({2, 93});
        else if (fault == "nofile")
            QVERIFY(QFile::remove(file93));
        else if (fault == "empty")
            w.form.SetFirstProjector(3);
        else if (fault == "noport")
            w.line->openSucceeds = false;
        else if (fault == "silent" || fault == "stray")
            w.line->silentProjectors = {1, 2};
        else if (fault == "nodir")
            (argument.endsWith('2') ? w.form.EditPath232 : w.form.EditPath31)->SetPath(QString());
        else if (fault == "differs")
            WriteFile(file93, BlockFileText(ScriptedLine::Block(7)));
        else if (fault == "unreadable" && !ReplaceByUnreadableFile(BlockFile::FileName(set, 1, 3)))
            QSKIP("no /proc/self/mem to stand for an unreadable file");

        w.form.TimerStartupTimer();
        if (fault == "abort") {
            w.SeqTick();
            w.form.Line->SetErrorFlag(true);
        }
        if (fault == "stray") {
            w.SeqTick(); // "read source" goes out and awaits its acknowledgement
            // The silent projectors keep the acknowledgement outstanding. Without this check, a
            // sequence shifted by a tick would let the byte arrive at another moment and the row
            // would test something else.
            QCOMPARE(w.form.Line->AwaitedAnswers(), 1);
            w.line->Receive(QByteArray(1, 0x41));
        }
        if (fault == "close" || fault == "close after projector 1") {
            // One tick leaves the run inside the first block; 21 ticks see projector 1 through. No
            // RunToEnd() follows, as the close is the end of the run.
            for (int tick = fault == "close" ? 1 : TicksPerProjector; tick > 0; --tick)
                w.SeqTick();
            w.form.close(); // which ends the program
        } else {
            w.RunToEnd();
        }

        QCOMPARE(w.form.isVisible(), !closes);
        QCOMPARE(w.form.ExitStatus(), status);
        // The path is put in only where %1 stands, as QString::arg() warns when it finds no place
        // for its value. The directory path has no separator at its end, so one is added before
        // the file name.
        const QString expected =
            closingLine.contains("%1") ? closingLine.arg(set + QDir::separator()) : closingLine;
        if (expected.endsWith(": ")) { // the system's reason follows
            QVERIFY2(w.form.ClosingLine().startsWith(expected) &&
                         w.form.ClosingLine().size() > expected.size(),
                     qPrintable(w.form.ClosingLine()));
        } else {
            QCOMPARE(w.form.ClosingLine(), expected);
        }
        if (argument.startsWith("/c", Qt::CaseInsensitive)) {
            // A compare asks nothing and shows no box: no one is there to answer.
            QVERIFY(w.questions.isEmpty());
            QVERIFY2(w.boxes.isEmpty(), qPrintable(w.BoxTexts().join('\n')));
        }
        if (argument.startsWith("/c", Qt::CaseInsensitive) && fault != "empty" &&
            fault != "nodir") {
            QCOMPARE(LineView::Lines(w.form.MemoLogFast)
                         .mid(LineView::LineCount(w.form.MemoLogFast) - 3),
                     QStringList({"Comparing all Blocks with " + set, "",
                                  "Comparing Projectors with Version " +
                                      QString(argument.endsWith('2') ? "2.32" : "3.1")}));
        }
    }

    // The closing line and the exit status tell of the same run: the last one, also when the
    // operator started it in the window after the run of the command line had failed.
    void closingLineAndStatusTellOfTheLastRun_data()
    {
        QTest::addColumn<QString>("retry"); // the operator's run after the aborted fast setup
        QTest::addColumn<QString>("fault"); // of that run
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("closingLine");
        QTest::newRow("fast setup again")
            << "v3"
            << "" << 0 << "quorvane: fast setup 3.1 finished: 4 blocks written to projectors 1..2";
        QTest::newRow("fast setup again, a block refused")
            << "v3"
            << "nak" << 1
            << "quorvane: fast setup 3.1 failed: 1 block was refused by projectors 1..2";
        QTest::newRow("the other fast setup")
            << "v2"
            << "" << 0 << "quorvane: fast setup 2.32 finished: 4 blocks written to projectors 1..2";
        QTest::newRow("read all sources")
            << "read"
            << "" << 0 << "quorvane: read all sources finished: 4 blocks read from projectors 1..2";
        QTest::newRow("write all sources, stopped")
            << "write"
            << "stop" << 1
            << "quorvane: write all sources stopped at projector 1 source 3 by the operator";
    }
    // The first run is aborted on purpose, so that a status of 1 and a closing line exist before
    // the retry. Rows with status 0 then show that both were replaced and not kept.
    void closingLineAndStatusTellOfTheLastRun()
    {
        QFETCH(QString, retry);
        QFETCH(QString, fault);
        QFETCH(int, status);
        QFETCH(QString, closingLine);
        CommandLineWindow w({"/V3"});
        w.form.TimerStartupTimer();
        w.SeqTick();
        // The test does not clear this flag before the retry. A retry that finishes with status 0
        // therefore also shows that the flag of the earlier run does not abort the next one.
        w.form.Line->SetErrorFlag(true);
        w.RunToEnd();
        QCOMPARE(w.form.ExitStatus(), 1);
        // The retry goes through the buttons, and click() on a disabled button does nothing, so
        // the window has to be back with the operator first.
        QVERIFY(!w.form.Unattended);

        QTemporaryDir readDir;
        if (fault == "nak")
            w.line->rejectWrite.insert({2, 93});
        if (retry == "v3") {
            w.form.ButtonV3->click();
        } else if (retry == "v2") {
            w.form.ButtonV2->click();
        } else if (retry == "read") {
            w.form.EditBlockDir->SetPath(readDir.path());
            w.form.ButtonReadAll->click();
        } else {
            w.form.EditBlockDir->SetPath(w.set31.path());
            w.form.ButtonWriteAll->click();
        }
        QVERIFY(w.form.TimerBlocks->isActive());
        if (fault == "stop") {
            // One tick puts the run at projector 1 source 3, the place the closing line names. No
            // RunToEnd() follows, as the stop itself ends the run.
            w.SeqTick();
            w.form.ButtonStopPrg->click();
        } else {
            w.RunToEnd();
        }
        QCOMPARE(w.form.ClosingLine(), closingLine);
        QCOMPARE(w.form.ExitStatus(), status);
    }

    // A fast setup started from the command line and halted by a missing block file gives the
    // window back to the operator and tells why in a box.
    void haltedRunGivesTheWindowBack()
    {
        CommandLineWindow w({"/V3"});
        const QString file93 = BlockFile::FileName(w.set31.path(), 2, 93);
        QVERIFY(QFile::remove(file93));
        w.form.TimerStartupTimer();
        // Checked before the run goes on, so that the false further down shows a change and not a
        // mode that never was on.
        QVERIFY(w.form.Unattended);
        w.RunToEnd();
        QVERIFY(!w.form.TimerBlocks->isActive());
        QVERIFY(!w.form.Unattended);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(w.form.Exit1->isEnabled());
        QVERIFY(w.form.Help1->menuAction()->isEnabled());
        QVERIFY(w.form.PageControl1->isEnabled());
        // The newest line comes first: the halt line was logged after the error line.
        QCOMPARE(w.SeqLogLines().mid(0, 2),
                 QStringList({"Halted at projector 2 source 93: can not find file \"" + file93 +
                                  "\"",
                              "ERROR, can not find file \"" + file93 + "\""}));
        QCOMPARE(w.boxes.size(), 1);
        QCOMPARE(w.boxes[0].kind, TMessageKind::Error);
        QVERIFY2(w.boxes[0].text.contains(file93), qPrintable(w.boxes[0].text));
        QCOMPARE(w.form.ExitStatus(), 1);
    }
};

QTEST_MAIN(TestCommandLine)
#include "test_commandline.moc"
