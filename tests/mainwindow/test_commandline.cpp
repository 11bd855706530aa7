// Runs started from the command line, as a script starts them before a show: a fast setup (/V3,
// /V2) or a compare (/C3, /C2) over scripted projectors. How each one ends, the exit status it
// leaves and the one closing line it has for standard output.

#include "BlockFile.h"
#include "BlockFileText.h"
#include "BlockWindow.h"
#include "ConfigHome.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// A window started with the arguments on scripted projectors 1 and 2; both set directories hold
// the projectors' own blocks.
struct CommandLineWindow : BlockWindow {
    QTemporaryDir set31;
    QTemporaryDir set232;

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
        form.show();
    }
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
    void runEndsWithExitStatusAndClosingLine_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("fault"); // what goes wrong on the way
        QTest::addColumn<bool>("closes");   // the program closes itself
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("closingLine"); // %1: the block directory of the run

        QTest::newRow("/V3, every block written")
            << "/V3"
            << "" << true << 0
            << "quorvane: fast setup 3.1 finished: 4 blocks written to projectors 1..2";
        QTest::newRow("/v2, a block not accepted")
            << "/v2"
            << "nak" << false << 1
            << "quorvane: fast setup 2.32 failed: 1 block was not accepted by projectors 1..2";
        QTest::newRow("/V3, a file missing")
            << "/V3"
            << "nofile" << false << 1
            << "quorvane: fast setup 3.1 halted at projector 2 source 93: can not find file "
               "\"%1Projector2_Source93.txt\"";
        QTest::newRow("/V3, aborted")
            << "/V3"
            << "abort" << false << 1
            << "quorvane: fast setup 3.1 aborted at projector 1 source 3: the error flag was set";
        QTest::newRow("/V3, window closed first")
            << "/V3"
            << "close" << true << 1
            << "quorvane: fast setup 3.1 stopped at projector 1 source 3: the window was closed "
               "first";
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
        QTest::newRow("/C3, empty range")
            << "/C3" << "empty" << false << 1 << "quorvane: compare with set 3.1 did not start";
        QTest::newRow("no switch") << ""
                                   << "" << false << 0 << "";
    }

    void runEndsWithExitStatusAndClosingLine()
    {
        QFETCH(QString, argument);
        QFETCH(QString, fault);
        QFETCH(bool, closes);
        QFETCH(int, status);
        QFETCH(QString, closingLine);
        CommandLineWindow w(argument.isEmpty() ? QStringList{} : QStringList{argument});
        const QString set = argument.endsWith('2') ? w.set232.path() : w.set31.path();
        const QString file93 = BlockFile::FileName(set, 2, 93);
        if (fault == "nak")
            w.line->rejectWrite.insert({2, 93});
        else if (fault == "nofile")
            QVERIFY(QFile::remove(file93));
        else if (fault == "empty")
            w.form.SetFirstProjector(3);
        else if (fault == "differs")
            WriteFile(file93, BlockFileText(ScriptedLine::Block(7)));

        w.form.TimerStartupTimer();
        if (fault == "abort") {
            w.SeqTick();
            w.form.SetErrorFlag(true);
        }
        if (fault == "close") {
            w.SeqTick();
            w.form.close(); // which ends the program
        } else {
            w.RunToEnd();
        }

        QCOMPARE(w.form.isVisible(), !closes);
        QCOMPARE(w.form.ExitStatus(), status);
        const QString expected =
            closingLine.contains("%1") ? closingLine.arg(set + QDir::separator()) : closingLine;
        QCOMPARE(w.form.ClosingLine(), expected);
        if (argument.startsWith("/c", Qt::CaseInsensitive) && fault != "empty") {
            // A compare that starts asks nothing, shows no box and never writes.
            QVERIFY(w.questions.isEmpty());
            QVERIFY(w.boxes.isEmpty());
            QCOMPARE(LineView::Lines(w.form.MemoLogFast)
                         .mid(LineView::LineCount(w.form.MemoLogFast) - 3),
                     QStringList({"Comparing all Blocks with " + set, "",
                                  "Comparing Projectors with Version " +
                                      QString(argument.endsWith('2') ? "2.32" : "3.1")}));
        }
    }
};

QTEST_MAIN(TestCommandLine)
#include "test_commandline.moc"
