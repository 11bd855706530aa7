// Compare all sources through the real window: the read cycle over scripted projectors, each
// block compared with its block file, the summary, and that nothing is written anywhere.

#include "BlockFile.h"
#include "BlockFileText.h"
#include "BlockWindow.h"
#include "ConfigHome.h"
#include "TestFiles.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// Ticks that one projector takes with its two sources. The tests expect a run over projectors 1
// and 2 to take exactly 2 * 21 = 42 ticks, whatever the files, the answers and the former sources
// are, so a new step in the cycle changes this number.
constexpr int TicksPerProjector = 21;

// A window on scripted projectors 1 and 2 and a block directory whose files hold the
// projectors' own blocks.
struct CompareWindow : BlockWindow {
    QTemporaryDir dir;

    CompareWindow()
    {
        form.SetFirstProjector(1);
        form.SetLastProjector(2);
        form.EditBlockDir->SetPath(dir.path());
        for (int p : {1, 2})
            for (int s : {3, 93}) {
                line->blocks[{p, s}] = ScriptedLine::Block(p * 100 + s);
                WriteFile(File(p, s), BlockFileText(line->blocks[{p, s}]));
            }
    }

    QString File(int p, int s) const { return BlockFile::FileName(dir.path(), p, s); }

    // Every file of the directory with its bytes.
    QMap<QString, QByteArray> Files() const
    {
        // Names and contents go in together, so a file added, removed or rewritten by the run
        // shows up when two maps are compared. QDir::Files leaves out directories: in the row
        // where a directory stands in a file's place, the map has 3 entries.
        QMap<QString, QByteArray> files;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
            files[name] = ReadAll(dir.filePath(name));
        return files;
    }

    // The command codes of the frames sent, read from their plain bytes.
    QList<int> CommandsSent() const
    {
        QList<int> commands;
        // Only frames of 9 bytes are counted. The code is byte 3 minus byte 1, modulo 256: with
        // 0xF0 in byte 1 and 0x61 in byte 3, 97 - 240 = -143, and the outer quint8 turns that into
        // 113, which is 0x71. That is the code the compare test looks for to see whether a block
        // was written.
        for (const QByteArray& frame : line->written)
            if (frame.size() == 9)
                commands.append(quint8(quint8(frame[3]) - quint8(frame[1])));
        return commands;
    }
};

// Inverts every bit of the bytes from to from + count - 1, so that each of them is certain to
// differ from the original: 0x0F becomes 0xF0. The range has to lie within the block. The caller
// gets the text of a block file, not the block, and turns it back into bytes with toLatin1(),
// which loses nothing as the text was made from Latin-1.
QString Changed(const QByteArray& block, int from, int count)
{
    QByteArray changed = block;
    for (int i = from; i < from + count; ++i)
        changed[i] = char(~quint8(changed[i]));
    return QString::fromLatin1(BlockFileText(changed));
}

} // namespace

class TestCompare : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;

private slots:
    void button()
    {
        CompareWindow w;
        QCOMPARE(w.form.ButtonCompareAll->parentWidget(), w.form.TabSheet3);
        QCOMPARE(w.form.ButtonCompareAll->text(), "Compare all sources");
        // In the free space right of "Write all sources", on the same row.
        QCOMPARE(w.form.ButtonCompareAll->geometry(), QRect(504, 40, 121, 17));
        QVERIFY(!w.form.ButtonCompareAll->geometry().intersects(w.form.ButtonWriteAll->geometry()));
    }

    // Block (2, 93) as each row makes it; the other three are equal.
    void comparesEveryBlockWithItsFile_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("outcome"); // of projector 2, source 93
        QTest::addColumn<QString>("counts");

        QTest::newRow("all equal") << ""
                                   << "equal"
                                   << "4 equal";
        QTest::newRow("first byte differs") << "first"
                                            << "differs: 1 byte, the first is byte 0 (line 1)"
                                            << "3 equal, 1 different";
        QTest::newRow("last five bytes differ")
            << "last"
            << "differs: 5 bytes, the first is byte 235 (line 24)"
            << "3 equal, 1 different";
        // The compare goes by the bytes the text stands for, so the case of the hex digits and the
        // kind of line end make no difference.
        QTest::newRow("file in lower case with LF line ends is equal") << "lower"
                                                                       << "equal"
                                                                       << "4 equal";
        QTest::newRow("no file") << "nofile"
                                 << "no file"
                                 << "3 equal, 1 no file";
        QTest::newRow("a file that is no well-formed block file")
            << "ZZ"
            << "file not readable: not a well-formed block file (line 2: \"ZZ\" is no hex byte)"
            << "3 equal, 1 file not readable";
        QTest::newRow("a file of 12 lines")
            << "12 lines"
            << "file not readable: not a well-formed block file (12 lines where 24 belong)"
            << "3 equal, 1 file not readable";
        QTest::newRow("a directory in the file's place") << "directory"
                                                         << "file not readable: not a regular file"
                                                         << "3 equal, 1 file not readable";
        // The file is left alone here; it is the projector's answer that is spoiled. The block
        // gets a result of its own kind and the run still goes through all its ticks.
        QTest::newRow("block answer with a wrong checksum") << "corrupt"
                                                            << "no block received"
                                                            << "3 equal, 1 no block received";
    }

    void comparesEveryBlockWithItsFile()
    {
        QFETCH(QString, change);
        QFETCH(QString, outcome);
        QFETCH(QString, counts);
        CompareWindow w;
        const QByteArray block = w.line->blocks[{2, 93}];
        if (change == "first")
            WriteFile(w.File(2, 93), Changed(block, 0, 1).toLatin1());
        else if (change == "last")
            WriteFile(w.File(2, 93), Changed(block, 235, 5).toLatin1());
        else if (change == "lower")
            WriteFile(w.File(2, 93), BlockFileText(block).toLower().replace("\r\n", "\n"));
        else if (change == "nofile")
            QVERIFY(QFile::remove(w.File(2, 93)));
        else if (change == "ZZ")
            WriteFile(w.File(2, 93), BlockFileText(block).replace(31, 2, "ZZ"));
        else if (change == "12 lines")
            WriteFile(w.File(2, 93), BlockFileText(block).left(12 * 31));
        else if (change == "directory")
            QVERIFY(QFile::remove(w.File(2, 93)) && QDir().mkpath(w.File(2, 93)));
        else if (change == "corrupt")
            w.line->corruptBlock.insert({2, 93});
        // Taken after the row's change, so only what the run itself does can show up as a
        // difference.
        const auto filesBefore = w.Files();
        const auto blocksBefore = w.line->blocks;
        LineView::SetLines(w.form.MemoLogFast, {"earlier"});

        QTest::mouseClick(w.form.ButtonCompareAll, Qt::LeftButton);
        QVERIFY(w.questions.isEmpty()); // nothing is written: nothing to confirm
        QCOMPARE(w.SeqLogLines(), QStringList{"Comparing all Blocks with " + w.dir.path()});
        QCOMPARE(w.RunToEnd(), 2 * TicksPerProjector);

        // One line per block in both logs, then the counts above "Finished".
        const QString line93 =
            QString("Compared Projector 2 Source 93 with \"%1\": %2").arg(w.File(2, 93), outcome);
        const QString line3 =
            QString("Compared Projector 1 Source 3 with \"%1\": equal").arg(w.File(1, 3));
        // New lines go to the top, so the counts at index 0 were logged after "Finished".
        for (const QStringList& log : {w.SeqLogLines(), w.FastLogLines()}) {
            QCOMPARE(log.mid(0, 2), QStringList({"Compared: " + counts, "Finished"}));
            QVERIFY(log.contains(line93));
            QVERIFY(log.contains(line3));
        }
        QCOMPARE(w.FastLogLines().last(), "earlier");

        // The box: the verdict, then one line per projector and source, in the order compared.
        QCOMPARE(w.boxes.size(), 1);
        const bool equal = counts == "4 equal";
        QCOMPARE(w.boxes[0].kind, equal ? TMessageKind::Information : TMessageKind::Error);
        QCOMPARE(
            w.boxes[0].text.split('\n'),
            QStringList({equal ? "All blocks are equal to the block files."
                               : "Not all blocks are equal to the block files: " + counts + ".",
                         "", "Projector 1, source 3: equal", "Projector 1, source 93: equal",
                         "Projector 2, source 3: equal", "Projector 2, source 93: " + outcome}));

        // Nothing was written to a projector or a file.
        QVERIFY(!w.CommandsSent().contains(0x71));
        QCOMPARE(w.line->blocks, blocksBefore);
        QCOMPARE(w.Files(), filesBefore);
        // Differences, missing files and a spoiled answer are results of the compare and leave the
        // error flag alone.
        QCOMPARE(w.form.Line->ErrorFlag(), false);
    }

    // The run before the last one, ended or stopped part-way, leaves nothing in the last one's
    // counts, verdict or list: the last run finds block (2, 93) as the row leaves its file.
    void eachRunIsJudgedOnItsOwnBlocks_data()
    {
        QTest::addColumn<QString>("before"); // the run before the last one
        QTest::addColumn<bool>("mended");    // the file of (2, 93) is back before the last run

        QTest::newRow("the same run twice") << "whole" << false;
        QTest::newRow("the file mended between the runs") << "whole" << true;
        QTest::newRow("stopped after its first block") << "stopped" << false;
        QTest::newRow("aborted after its first block") << "aborted" << true;
    }

    void eachRunIsJudgedOnItsOwnBlocks()
    {
        QFETCH(QString, before);
        QFETCH(bool, mended);
        CompareWindow w;
        const QByteArray text = ReadAll(w.File(2, 93));
        QVERIFY(QFile::remove(w.File(2, 93)));

        w.form.ButtonCompareAllClick();
        if (before == "whole") {
            w.RunToEnd();
        } else {
            // Ticks until the first block has its result, so that the run ends with something the
            // next one could wrongly carry over.
            while (w.form.Run->CompareResults.isEmpty())
                w.SeqTick();
            if (before == "stopped")
                w.form.ButtonStopPrg->click();
            else
                w.form.CheckBoxErrorFlag->click();
            w.RunToEnd();
        }
        QVERIFY(!w.form.TimerBlocks->isActive());
        if (mended)
            WriteFile(w.File(2, 93), text);
        w.boxes.clear();

        w.form.ButtonCompareAllClick();
        w.RunToEnd();
        const QString last = mended ? "equal" : "no file";
        // Results left over would make 8 after a whole run and 5 after a single block: 4 + 4 and 1
        // + 4.
        QCOMPARE(w.form.Run->CompareResults.size(), 4);
        QCOMPARE(w.SeqLogLines().first(),
                 mended ? "Compared: 4 equal" : "Compared: 3 equal, 1 no file");
        QCOMPARE(w.boxes.size(), 1);
        QCOMPARE(w.boxes[0].text.split('\n'),
                 QStringList({mended ? "All blocks are equal to the block files."
                                     : "Not all blocks are equal to the block files: 3 equal, "
                                       "1 no file.",
                              "", "Projector 1, source 3: equal", "Projector 1, source 93: equal",
                              "Projector 2, source 3: equal", "Projector 2, source 93: " + last}));
    }

    // A compare switches each projector to sources 3 and 93 to read their blocks, and then back
    // to the source that its record reported before, and says so in its log.
    void projectorsGoBackToTheirSources_data()
    {
        QTest::addColumn<int>("source1");
        QTest::addColumn<int>("source2");
        QTest::newRow("93 and 3") << 93 << 3;
        QTest::newRow("both on 93") << 93 << 93;
        QTest::newRow("both on 3") << 3 << 3;
    }
    void projectorsGoBackToTheirSources()
    {
        QFETCH(int, source1);
        QFETCH(int, source2);
        CompareWindow w;
        // The sources are set on the scripted projectors and not in the form, so the run has to
        // learn them from what the projectors report.
        w.line->SetSource(1, source1);
        w.line->SetSource(2, source2);
        w.form.ButtonCompareAllClick();
        // The way back is part of the 21 ticks of a projector, and the total is the same whichever
        // source it came with.
        QCOMPARE(w.RunToEnd(), 2 * TicksPerProjector);

        QCOMPARE(w.line->Source(1), source1);
        QCOMPARE(w.line->Source(2), source2);
        for (const auto& [projector, source] : {std::pair{1, source1}, std::pair{2, source2}}) {
            const QStringList log = w.SeqLogLines();
            const qsizetype before =
                log.indexOf(QString("Projector %1 is on Source %2").arg(projector).arg(source));
            const qsizetype back =
                log.indexOf(QString("Set Source %1, the source before the compare").arg(source));
            QVERIFY(before >= 0 && back >= 0);
        }
        // value(0) gives an empty string when no box was shown, so the check fails instead of
        // reading past the end of the list.
        QVERIFY(w.BoxTexts().value(0).startsWith("All blocks are equal to the block files."));
    }

    // A run stopped or aborted while projector 1 is away from its source puts it back there;
    // one that ends before the switch sends nothing more.
    void projectorGoesBackWhenTheRunEndsEarly_data()
    {
        QTest::addColumn<QString>("end"); // "stop" or "abort"
        QTest::addColumn<int>("before");  // the source of projector 1 before the run
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("back"); // the run puts it back

        // Four moments for each of the two ways to end make 8 rows. In the rows on source 3 and on
        // source 93 the former source is the other one, 93 and 3: otherwise a projector that was
        // never put back would look right.
        for (const QString end : {"stop", "abort"}) {
            QTest::addRow("%s before the switch", qPrintable(end))
                << end << 93 << "before the switch" << false;
            QTest::addRow("%s on source 3", qPrintable(end)) << end << 93 << "on 3" << true;
            QTest::addRow("%s between the blocks", qPrintable(end))
                << end << 93 << "between the blocks" << true;
            QTest::addRow("%s on source 93", qPrintable(end)) << end << 3 << "on 93" << true;
        }
    }
    void projectorGoesBackWhenTheRunEndsEarly()
    {
        QFETCH(QString, end);
        QFETCH(int, before);
        QFETCH(QString, when);
        QFETCH(bool, back);
        CompareWindow w;
        w.line->SetSource(1, before);
        // The moment is told by the state of the run and, for the two sources, also by the
        // projector itself: SeqSource alone would not tell whether the switch has reached it.
        const auto reached = [&] {
            if (when == "before the switch")
                return w.form.Run->SeqStep == 1;
            if (when == "on 3")
                return w.line->Source(1) == 3 && w.form.Run->SeqSource == 3;
            if (when == "between the blocks")
                return w.form.Run->CompareResults.size() == 1;
            return w.line->Source(1) == 93 && w.form.Run->SeqSource == 93;
        };
        w.form.ButtonCompareAllClick();
        while (!reached())
            w.SeqTick();
        const int shown = w.line->Source(1);
        // A stop ends the run within the click. The error flag is acted on at a tick, so the other
        // branch gives one by hand.
        if (end == "stop") {
            w.form.ButtonStopPrg->click();
        } else {
            w.form.CheckBoxErrorFlag->click();
            w.form.TimerBlocksTimer();
        }
        QVERIFY(!w.form.TimerBlocks->isActive());
        // The timer is off by now, yet the command that puts the source back may still be on its
        // way, so the source is read after this call.
        w.Settle();

        QCOMPARE(w.line->Source(1), back ? before : shown);
        // The log line has to be there exactly when the source is put back: a run that ended
        // before the switch must not claim it.
        QCOMPARE(w.SeqLogLines().contains(
                     QString("Set Source %1, the source before the compare").arg(before)),
                 back);
    }

    // An abort says which program it was.
    void abortIsReported()
    {
        CompareWindow w;
        w.form.ButtonCompareAllClick();
        // One tick gets the run under way at projector 1 source 3; the second, after the flag is
        // set, finds the flag and aborts.
        w.SeqTick();
        w.form.CheckBoxErrorFlag->click();
        w.SeqTick();
        QVERIFY(!w.form.TimerBlocks->isActive());
        QCOMPARE(w.SeqLogLines().mid(0, 2),
                 QStringList({"Aborted at projector 1 source 3: the error flag was set",
                              "ERRORFLAG set, program aborted!"}));
        QCOMPARE(w.BoxTexts(), QStringList{"Error while comparing the blocks of the projectors "
                                           "with the block files, please try again!"});
    }
};

QTEST_MAIN(TestCompare)
#include "test_compare.moc"
