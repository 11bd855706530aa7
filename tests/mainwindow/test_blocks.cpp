// The block editor: the frames of its buttons, Write Block and its reading rule, Clear, and block
// files (format, Save, Load, names).

#include "BlockFile.h"
#include "BlockFileText.h"
#include "BlockWindow.h"
#include "ConfigHome.h"
#include "FileSizeLimit.h"
#include "TabOrder.h"
#include "TestFiles.h"
#include "UBarco.h"
#include "UTools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace
{

QString Quoted(const QString& text)
{
    return '"' + text + '"';
}

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// The block the reading rule gives for 240 bytes of which the first ones are given.
QByteArray BlockStartingWith(const QByteArray& start)
{
    return start + QByteArray(240 - start.size(), '\0');
}

// The text with every line end (CR LF, LF or CR alone) made CR LF, and one after the last line.
QByteArray WithCrLf(const QByteArray& text)
{
    QByteArray result = text;
    result.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
    if (!result.isEmpty() && !result.endsWith("\r\n"))
        result += "\r\n";
    return result;
}

} // namespace

class TestBlocks : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;

private slots:
    void blockViewShowsWholeBlockLines()
    {
        BlockWindow w;
        w.form.show();
        w.form.PageControl1->setCurrentWidget(w.form.TabSheet3);
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        w.form.ShowBlock(ScriptedLine::Block(1));
        const QFontMetrics metrics(w.form.MemoBlock->font());
        const QRect viewport = w.form.MemoBlock->viewport()->rect();
        const qreal margin = w.form.MemoBlock->document()->documentMargin();

        QVERIFY(w.form.MemoBlock->isReadOnly());
        QCOMPARE(w.form.MemoBlock->lineWrapMode(), QPlainTextEdit::NoWrap);
        QVERIFY(metrics.horizontalAdvance(w.BlockLines().first()) + 2 * margin <= viewport.width());
        QVERIFY(24 * metrics.lineSpacing() + 2 * margin <= viewport.height());
        QVERIFY(w.form.MemoBlock->geometry().width() >= 209);
    }

    void blockButtonFrames_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("projector");
        QTest::addColumn<QStringList>("parameters"); // EditDat1..4
        QTest::addColumn<QByteArrayList>("frames");

        const QStringList none{"", "", "", ""};
        QTest::newRow("Read Source")
            << "ButtonReadSource" << 1 << none << QByteArrayList{Hex("02 00 01 4A 00 00 00 00 4B")};
        QTest::newRow("Source 3") << "ButtonSetSource3" << 1 << none
                                  << QByteArrayList{Hex("02 00 01 13 00 00 00 00 14")};
        QTest::newRow("Source 93: digit 9, then digit 3")
            << "ButtonSetSource93" << 1 << none
            << QByteArrayList{Hex("02 00 01 19 00 00 00 00 1A"), Hex("02 00 01 13 00 00 00 00 14")};
        QTest::newRow("Source 3 to address 2 (offset 1)")
            << "ButtonSetSource3" << 2 << none << QByteArrayList{Hex("02 01 03 14 01 01 01 01 16")};
        QTest::newRow("Read Block, empty parameter fields")
            << "ButtonReadBlock" << 1 << none << QByteArrayList{Hex("02 00 01 72 00 00 00 00 73")};
        QTest::newRow("Read Block, parameters")
            << "ButtonReadBlock" << 1 << QStringList{"12", "34", "56", "78"}
            << QByteArrayList{Hex("02 00 01 72 12 34 56 78 87")};
        QTest::newRow("Read Block, first two characters count, fewer give 0")
            << "ButtonReadBlock" << 1 << QStringList{"ab", "7", "FFx", ""}
            << QByteArrayList{Hex("02 00 01 72 AB 00 FF 00 1D")};
        QTest::newRow("Read Block to address 16")
            << "ButtonReadBlock" << 16 << none << QByteArrayList{Hex("02 00 10 72 00 00 00 00 82")};
        for (const char* button :
             {"ButtonReadSource", "ButtonSetSource3", "ButtonSetSource93", "ButtonReadBlock"}) {
            QTest::addRow("%s to address 17: nothing", button)
                << button << 17 << none << QByteArrayList{};
            QTest::addRow("%s to address 0: nothing", button)
                << button << 0 << none << QByteArrayList{};
        }
    }
    void blockButtonFrames()
    {
        QFETCH(QString, button);
        QFETCH(int, projector);
        QFETCH(QStringList, parameters);
        QFETCH(QByteArrayList, frames);

        BlockWindow w;
        w.form.SetCurrentProjector(projector);
        const QList<QLineEdit*> fields{w.form.EditDat1, w.form.EditDat2, w.form.EditDat3,
                                       w.form.EditDat4};
        for (int i = 0; i < 4; ++i)
            fields[i]->setText(parameters[i]);
        const QMap<QString, QPushButton*> buttons{{"ButtonReadSource", w.form.ButtonReadSource},
                                                  {"ButtonSetSource3", w.form.ButtonSetSource3},
                                                  {"ButtonSetSource93", w.form.ButtonSetSource93},
                                                  {"ButtonReadBlock", w.form.ButtonReadBlock}};
        QPushButton* sender = buttons.value(button);

        QTest::mouseClick(sender, Qt::LeftButton);
        w.Settle();

        QCOMPARE(w.line->written, frames);
        QVERIFY(w.boxes.isEmpty());
    }

    void readBlockShowsTheAnswer()
    {
        BlockWindow w;
        w.line->blocks[ScriptedLine::Key(1, 0)] = ScriptedLine::Block(7);
        w.form.ButtonRCUClick(w.form.ButtonReadBlock);
        w.Settle();

        QCOMPARE(w.form.BlockReceived, true);
        QCOMPARE(BlockFile::BlockFromLines(w.BlockLines()), ScriptedLine::Block(7));
    }

    void readingRule_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("block");

        const QString full = "00 11 22 33 44 55 66 77 88 99";
        const QByteArray fullBytes = Hex("00 11 22 33 44 55 66 77 88 99");

        QTest::newRow("no lines: 240 zero bytes") << QStringList{} << QByteArray(240, '\0');
        QTest::newRow("ten lines: bytes 100 to 239 are 0")
            << QStringList(10, full) << BlockStartingWith(fullBytes.repeated(10));
        QTest::newRow("five characters, lower case: two bytes, then eight zeros")
            << QStringList{"ab cd"} << BlockStartingWith(Hex("AB CD"));
        QTest::newRow("28 characters: the tenth byte is 0")
            << QStringList{full.left(28)} << BlockStartingWith(Hex("00 11 22 33 44 55 66 77 88"));
        QTest::newRow("other separators read like blanks")
            << QStringList{"00-11x22_33.44:55;66,77/88|99"} << BlockStartingWith(fullBytes);
        QTest::newRow("no separators: every third character is skipped")
            << QStringList{"0011223344"} << BlockStartingWith(Hex("00 12 33"));
        QTest::newRow("from position 30 on nothing counts")
            << QStringList{full + " AA BB"} << BlockStartingWith(fullBytes);
        QTest::newRow("an empty line gives ten zero bytes")
            << QStringList{"", "FF"} << BlockStartingWith(QByteArray(10, '\0') + Hex("FF"));
        QTest::newRow("no hex digits convert by the digit rule")
            << QStringList{"zz G1"} << BlockStartingWith(Hex("53 01"));
        QTest::newRow("lines after the 24th are ignored")
            << QStringList(24, "FF") + QStringList{full} << ([] {
                   QByteArray block(240, '\0');
                   for (int k = 0; k < 24; ++k)
                       block[10 * k] = char(0xFF);
                   return block;
               })();
    }
    void readingRule()
    {
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, block);
        QCOMPARE(BlockFile::BlockFromLines(lines), block);
    }

    void writeBlockSendsTheView_data()
    {
        QTest::addColumn<int>("projector");
        QTest::addColumn<bool>("running"); // a block program is in progress
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("sent");

        QTest::newRow("confirmed") << 1 << false << true << true << true;
        QTest::newRow("cancelled: nothing queued") << 1 << false << false << true << false;
        QTest::newRow("during a run: no question") << 1 << true << false << false << true;
        QTest::newRow("address 16") << 16 << false << true << true << true;
        QTest::newRow("address 0: nothing, no question") << 0 << false << true << false << false;
        QTest::newRow("address 17: nothing, no question") << 17 << false << true << false << false;
        // Its frame would carry the address byte 1, as 257 modulo 256.
        QTest::newRow("address 257: nothing, no question")
            << 257 << false << true << false << false;
        QTest::newRow("address 257 during a run: nothing") << 257 << true << true << false << false;
    }
    void writeBlockSendsTheView()
    {
        QFETCH(int, projector);
        QFETCH(bool, running);
        QFETCH(bool, answerYes);
        QFETCH(bool, asked);
        QFETCH(bool, sent);

        BlockWindow w;
        w.answerYes = answerYes;
        w.form.SetCurrentProjector(projector);
        const QByteArray block = ScriptedLine::Block(3);
        w.form.ShowBlock(block);
        const QStringList view = w.BlockLines();
        w.form.EditDat1->setText("01");
        w.form.EditDat2->setText("02");
        w.form.EditDat3->setText("5D");
        w.form.EditDat4->setText("fe");
        if (running)
            w.form.TimerBlocks->start();

        QTest::mouseClick(w.form.ButtonWriteBlock, Qt::LeftButton);
        const QStringList queued = LineView::Lines(w.form.MemoSendQueue);
        w.Settle();

        QCOMPARE(w.questions,
                 asked ? QStringList{"Are you sure to write this block to the projector ?"}
                       : QStringList{});
        QCOMPARE(w.BlockLines(), view);
        if (!sent) {
            QVERIFY(w.line->written.isEmpty());
            return;
        }
        // Two queue entries: the 9-byte head went out at once, the 241 bytes wait their turn.
        const QByteArray frame =
            UBarco::BuildBlockWrite(quint8(projector), 0x71, 0x01, 0x02, 0x5D, 0xFE, block);
        QCOMPARE(queued, QStringList{UTools::BytesToHexLine(frame.mid(9))});
        QCOMPARE(w.line->written, QByteArrayList({frame.left(9), frame.mid(9)}));
    }

    void writeBlockOfAnEmptyViewSendsZeros()
    {
        BlockWindow w;
        w.line->blocks[ScriptedLine::Key(1, 0)] = ScriptedLine::Block(1);
        w.form.ButtonWriteBlockClick();
        w.Settle();

        QCOMPARE(w.line->written.size(), 2);
        QCOMPARE(w.line->written[1].size(), 241);
        QCOMPARE(w.line->blocks.value(ScriptedLine::Key(1, 0)), QByteArray(240, '\0'));
    }

    void clearEmptiesViewAndParameters()
    {
        BlockWindow w;
        w.form.ShowBlock(ScriptedLine::Block(1));
        w.form.EditDat1->setText("12");
        w.form.EditDat4->setText("34");
        w.form.SetReportedSource(93);

        QTest::mouseClick(w.form.ButtonClearBlock, Qt::LeftButton);

        QCOMPARE(w.form.MemoBlock->toPlainText(), QString());
        for (QLineEdit* field :
             {w.form.EditDat1, w.form.EditDat2, w.form.EditDat3, w.form.EditDat4})
            QCOMPARE(field->text(), QString());
        QCOMPARE(w.form.LabelSource->text(), QStringLiteral("Source = 93"));
        QCOMPARE(w.form.BlockReceived, true);
        QVERIFY(w.line->written.isEmpty());
    }

    void saveAfterBlockAnswerAndLoadRoundTrip()
    {
        QTemporaryDir dir;
        BlockWindow w;
        const QByteArray block = ScriptedLine::Block(5);
        w.form.ShowBlock(block);
        w.form.EditBlockDir->SetPath(dir.path());

        w.saveFileName = dir.filePath("first.txt");
        w.form.ButtonSaveToDiskClick();
        QCOMPARE(ReadAll(w.saveFileName).size(), 744);
        QCOMPARE(ReadAll(w.saveFileName), BlockFileText(block));

        w.form.ButtonClearBlockClick();
        w.openFileName = w.saveFileName;
        w.form.ButtonLoadFromDiskClick();
        w.saveFileName = dir.filePath("second.txt");
        w.form.ButtonSaveToDiskClick();

        QCOMPARE(ReadAll(w.saveFileName), BlockFileText(block));
        QCOMPARE(BlockFile::BlockFromLines(w.BlockLines()), block);
        QVERIFY(w.boxes.isEmpty());
        // Each dialog opened in the block program's folder.
        QCOMPARE(w.dialogFolders, QStringList(3, dir.path()));
    }

    void loadMakesLineEndsCrLf_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("LF") << QByteArray("01 02\n03 04\n") << QStringList{"01 02", "03 04"};
        QTest::newRow("CR") << QByteArray("01 02\r03 04\r") << QStringList{"01 02", "03 04"};
        QTest::newRow("mixed, empty lines kept")
            << QByteArray("a\r\n\nb\r\rc\n\r") << QStringList{"a", "", "b", "", "c", ""};
        QTest::newRow("no line end after the last line")
            << QByteArray("01 02\r\n03") << QStringList{"01 02", "03"};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        QTest::newRow("more than 24 lines are kept")
            << QByteArray("x\n").repeated(30) << QStringList(30, "x");
        QTest::newRow("8-bit characters") << QByteArray("\xA0\xFF\x80 \xE9\n")
                                          << QStringList{QString::fromLatin1("\xA0\xFF\x80 \xE9")};
    }
    void loadMakesLineEndsCrLf()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, lines);

        QTemporaryDir dir;
        BlockWindow w;
        w.openFileName = dir.filePath("in.txt");
        WriteFile(w.openFileName, file);
        w.form.ShowBlock(ScriptedLine::Block(1));

        w.form.ButtonLoadFromDiskClick();
        QCOMPARE(w.BlockLines(), lines);

        w.saveFileName = dir.filePath("out.txt");
        w.form.ButtonSaveToDiskClick();
        QCOMPARE(ReadAll(w.saveFileName), WithCrLf(file));
    }

    void randomAndLargeFilesRoundTrip_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("lineEnds"); // false: no CR or LF anywhere

        QTest::newRow("random bytes") << 4096 << true;
        QTest::newRow("the largest file read, random bytes")
            << int(BlockFile::LargestFileSize) << true;
        QTest::newRow("the largest file read, in one line")
            << int(BlockFile::LargestFileSize) << false;
    }
    void randomAndLargeFilesRoundTrip()
    {
        QFETCH(int, size);
        QFETCH(bool, lineEnds);

        QRandomGenerator random(size);
        QByteArray file(size, '\0');
        for (char& c : file) {
            c = char(random.bounded(256));
            if (!lineEnds && (c == '\r' || c == '\n'))
                c = ' ';
        }
        QTemporaryDir dir;
        BlockWindow w;
        w.openFileName = dir.filePath("in.txt");
        WriteFile(w.openFileName, file);
        w.saveFileName = dir.filePath("out.txt");

        QElapsedTimer clock;
        clock.start();
        w.form.ButtonLoadFromDiskClick();
        w.form.ButtonSaveToDiskClick();
        qInfo("load and save of %d bytes: %lld ms", size, clock.elapsed());

        // No block file, as the box after the load says.
        QCOMPARE(w.boxes.size(), 1);
        QCOMPARE(w.boxes[0].kind, TMessageKind::Information);
        QCOMPARE(ReadAll(w.saveFileName), WithCrLf(file));
    }

    // Load shows what any file holds, and says so at once when that is no well-formed block, which
    // Write Block would not send as the file has it.
    void loadTellsOfAFileThatIsNoWellFormedBlock_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("fault"); // empty: well-formed, no box

        const QByteArray block = BlockFileText(ScriptedLine::Block(6));
        QTest::newRow("a block file") << block << "";
        QTest::newRow("lower case with LF line ends")
            << block.toLower().replace("\r\n", "\n") << "";
        QTest::newRow("5 lines") << block.left(5 * 31) << "5 lines where 24 belong";
        QTest::newRow("ZZ where a byte belongs")
            << QByteArray(block).replace(3 * 31 + 6, 2, "ZZ") << "line 4: \"ZZ\" is no hex byte";
        QTest::newRow("line 6 with 4 bytes")
            << QByteArray(block).replace(5 * 31 + 11, 18, "") << "line 6: 4 bytes where 10 belong";
    }
    void loadTellsOfAFileThatIsNoWellFormedBlock()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, fault);
        QTemporaryDir dir;
        BlockWindow w;
        w.openFileName = WriteFile(dir.filePath("in.txt"), file);

        w.form.ButtonLoadFromDiskClick();

        QCOMPARE(w.BlockLines(), BlockFile::SplitLines(file));
        if (fault.isEmpty()) {
            QVERIFY(w.boxes.isEmpty());
            return;
        }
        QCOMPARE(w.boxes.size(), 1);
        QCOMPARE(w.boxes[0].kind, TMessageKind::Information);
        QCOMPARE(w.boxes[0].text,
                 "The file " + Quoted(w.openFileName) + " is not a well-formed block file (" +
                     fault +
                     "). The block view shows what it holds, but it is no block to write into a "
                     "projector.");
        // Write Block still asks its own question.
        w.form.SetCurrentProjector(1);
        w.form.ButtonWriteBlockClick();
        QCOMPARE(w.questions, QStringList{"Are you sure to write this block to the projector ?"});
    }

    // A file that cannot be read, and one that is no block file at all (no regular file, or far
    // larger than one), is not loaded: an error box says why.
    void loadFailureKeepsTheView_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // empty: the system's
        QTest::newRow("missing") << "missing"
                                 << "";
        QTest::newRow("a directory") << "directory"
                                     << "not a regular file";
        QTest::newRow("a link to a device") << "device"
                                            << "not a regular file";
        QTest::newRow("4 MB") << "4 MB"
                              << "too large for a block file (4194304 bytes)";
    }
    void loadFailureKeepsTheView()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        BlockWindow w;
        w.form.ShowBlock(ScriptedLine::Block(2));
        const QStringList view = w.BlockLines();
        w.openFileName = dir.filePath("in.txt");
        if (kind == "directory") {
            QVERIFY(QDir().mkpath(w.openFileName));
        } else if (kind == "device") {
            if (!QFile::exists("/dev/null"))
                QSKIP("no /dev/null here");
            QVERIFY(QFile::link("/dev/null", w.openFileName));
        } else if (kind == "4 MB") {
            WriteFile(w.openFileName, BlockFileText(ScriptedLine::Block(3)).leftJustified(4194304));
        }

        w.form.ButtonLoadFromDiskClick();

        if (reason.isEmpty()) {
            QFile missing(w.openFileName);
            QVERIFY(!missing.open(QIODevice::ReadOnly));
            reason = missing.errorString();
        }
        QCOMPARE(w.BoxTexts(),
                 QStringList{"Can not read file " + Quoted(w.openFileName) + ": " + reason});
        QCOMPARE(w.boxes[0].kind, TMessageKind::Error);
        QCOMPARE(w.BlockLines(), view);
    }

    void saveFailureIsReportedAndLeavesNoFile()
    {
        QTemporaryDir dir;
        WriteFile(dir.filePath("plain"), "not a directory");
        BlockWindow w;
        w.form.ShowBlock(ScriptedLine::Block(2));
        w.saveFileName = dir.filePath("plain/block.txt");

        w.form.ButtonSaveToDiskClick();

        QCOMPARE(w.boxes.size(), 1);
        QCOMPARE(w.boxes[0].kind, TMessageKind::Error);
        QVERIFY(w.boxes[0].text.contains(w.saveFileName));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"plain"});
    }

    void saveReplacesAnExistingFile()
    {
        QTemporaryDir dir;
        BlockWindow w;
        w.saveFileName = dir.filePath("block.txt");
        WriteFile(w.saveFileName, QByteArray(5000, 'x'));
        w.form.ShowBlock(ScriptedLine::Block(4));

        w.form.ButtonSaveToDiskClick();

        QCOMPARE(ReadAll(w.saveFileName), BlockFileText(ScriptedLine::Block(4)));
        QVERIFY(w.boxes.isEmpty());
    }

    // A save cut short half way (the disk full) leaves the good file in its place as it was.
    void saveCutShortKeepsTheGoodFile()
    {
        if (!FileSizeLimit::Available)
            QSKIP("no cap on the size of files here");
        QTemporaryDir dir;
        BlockWindow w;
        w.saveFileName = dir.filePath("block.txt");
        const QByteArray good = BlockFileText(ScriptedLine::Block(3));
        WriteFile(w.saveFileName, good);
        w.form.ShowBlock(ScriptedLine::Block(4));

        {
            const FileSizeLimit limit(300);
            QVERIFY(limit.IsActive());
            w.form.ButtonSaveToDiskClick();
        }

        QCOMPARE(ReadAll(w.saveFileName), good);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"block.txt"});
        QCOMPARE(w.boxes.size(), 1);
        QCOMPARE(w.boxes[0].kind, TMessageKind::Error);
        QVERIFY(w.boxes[0].text.contains(w.saveFileName));
    }

    void cancelledDialogsDoNothing()
    {
        QTemporaryDir dir;
        BlockWindow w;
        w.form.ShowBlock(ScriptedLine::Block(2));
        const QStringList view = w.BlockLines();

        w.form.ButtonLoadFromDiskClick();
        w.form.ButtonSaveToDiskClick();

        QCOMPARE(w.BlockLines(), view);
        QVERIFY(w.boxes.isEmpty());
    }

    // Every button of the page is reached with Tab, and every field tells a screen reader what it
    // holds.
    void keyboardReachesEveryButtonAndFieldsAreNamed()
    {
        BlockWindow w;
        QVERIFY(ShowPage(w.form, w.form.TabSheet3));
        const QList<QWidget*> cycle = TabCycle(w.form.ButtonReadSource);
        for (QToolButton* button :
             {w.form.ButtonLoadFromDisk, w.form.ButtonSaveToDisk,
              w.form.EditBlockDir->BrowseButton(), w.form.EditPath31->BrowseButton(),
              w.form.EditPath232->BrowseButton()})
            QVERIFY2(cycle.contains(button), qPrintable(button->accessibleName()));
        // A folder button comes right after its field.
        for (TBrowseEdit* path : {w.form.EditBlockDir, w.form.EditPath31, w.form.EditPath232})
            QCOMPARE(cycle.indexOf(path->BrowseButton()), cycle.indexOf(path->Edit()) + 1);

        const QList<std::pair<QWidget*, QString>> named = {
            {w.form.EditDat1, "Source record Dat1"},
            {w.form.EditDat2, "Source record Dat2"},
            {w.form.EditDat3, "Source record Dat3"},
            {w.form.EditDat4, "Source record Dat4"},
            {w.form.EditBlockDir->Edit(), "Directory for block files"},
            {w.form.EditPath31->Edit(), "Fast setup directory for block files version 3.1"},
            {w.form.EditPath232->Edit(), "Fast setup directory for block files version 2.32"},
        };
        for (const auto& [field, name] : named)
            QCOMPARE(field->accessibleName(), name);
    }

    void blockFileNames_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<int>("projector");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("name");

        const QString sep = QDir::separator();
        QTest::newRow("source 3") << "blocks" << 1 << 3
                                  << "blocks" + sep + "Projector1_Source3.txt";
        QTest::newRow("two digits")
            << "blocks" << 12 << 93 << "blocks" + sep + "Projector12_Source93.txt";
        QTest::newRow("nothing trimmed")
            << " a/ " << 2 << 3 << " a/ " + sep + "Projector2_Source3.txt";
        QTest::newRow("empty directory: the root")
            << "" << 1 << 93 << sep + "Projector1_Source93.txt";
    }
    void blockFileNames()
    {
        QFETCH(QString, directory);
        QFETCH(int, projector);
        QFETCH(int, source);
        QFETCH(QString, name);
        QCOMPARE(BlockFile::FileName(directory, projector, source), name);
    }
};

QTEST_MAIN(TestBlocks)
#include "test_blocks.moc"
