// Block files that are taken for a block and those that are not: which text is a well-formed
// block and the first fault of one that is not, and which files are read at all (regular files up
// to the bound, never a FIFO, a device or a directory).

#include "BlockFile.h"
#include "TestFiles.h"

#include <chrono>
#include <future>
#include <optional>
#include <QTemporaryDir>
#include <QTest>

using Outcome = BlockFile::TBlockRead::Outcome;

namespace
{

const QString TenBytes = QStringLiteral("00 11 22 33 44 55 66 77 88 99");

// The 240 bytes fill 24 lines of 10. The step of 7 is odd, so modulo 256 no value occurs twice:
// byte 0 is 3, byte 36 is 255, byte 37 is 262 - 256 = 6. A line lost, doubled or moved therefore
// shows in a compare.
QByteArray TheBlock()
{
    QByteArray block(240, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 7 + 3);
    return block;
}

QStringList Lines()
{
    return BlockFile::LinesFromBlock(TheBlock());
}

// The block's lines with line n (from 1) replaced.
QStringList With(int n, const QString& line)
{
    // A fresh copy each time, so rows do not affect each other. n has to be 1 to 24, as the list
    // is not grown to fit.
    QStringList lines = Lines();
    lines[n - 1] = line;
    return lines;
}

// The lines as a file, each followed by the line end.
QByteArray Text(const QStringList& lines, const QByteArray& end = "\r\n")
{
    // The end also follows the last line, which is why chopping 2 characters off the default text
    // removes exactly the last CR LF.
    QByteArray text;
    for (const QString& line : lines)
        text += line.toLatin1() + end;
    return text;
}

// Reads the file on a thread of its own, so that a read held up by a FIFO fails the test instead
// of holding it for good: after a second the FIFO gets a writer that closes at once, which ends
// the wait.
template <class Read> auto ReadUnheld(const QString& path, Read read, bool& held)
{
    // The explicit launch policy matters: a deferred call would never be ready in wait_for and
    // would count as held. The captures by reference hold because get() below waits for the thread
    // before this function returns.
    auto reading = std::async(std::launch::async, [&] { return read(path); });
    held = reading.wait_for(std::chrono::seconds(1)) != std::future_status::ready;
    if (held) {
        // The writer closes when it leaves this scope, so the reader then meets the end of the
        // file.
        QFile writer(path);
        writer.open(QIODevice::WriteOnly);
    }
    return reading.get();
}

} // namespace

class TestBlockFile : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // If this fails, QTest runs none of the test functions. The directory is shared by the rows of
    // wellFormedBlockFiles, which write the same block.txt one after the other.
    void initTestCase() { QVERIFY(dir.isValid()); }

    // The file's first fault, empty for a well-formed block file.
    void wellFormedBlockFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("fault");

        QTest::newRow("as a block answer gives it") << Text(Lines()) << "";
        QTest::newRow("LF line ends") << Text(Lines(), "\n") << "";
        QTest::newRow("lower case") << Text(Lines()).toLower() << "";
        QTest::newRow("blanks at the ends of lines") << Text(Lines(), "   \r\n") << "";
        // Lines that are empty or blank after the 24th do not count, as long as no text follows
        // them.
        QTest::newRow("empty lines and blanks after the 24th")
            << Text(Lines() + QStringList{"", "   ", ""}) << "";
        QTest::newRow("no line end after the last line") << Text(Lines()).chopped(2) << "";

        QTest::newRow("empty") << QByteArray() << "no lines where 24 belong";
        QTest::newRow("5 lines") << Text(Lines().mid(0, 5)) << "5 lines where 24 belong";
        QTest::newRow("12 lines") << Text(Lines().mid(0, 12)) << "12 lines where 24 belong";
        QTest::newRow("a 25th line with text")
            << Text(Lines() + QStringList{"00"}) << "25 lines where 24 belong";
        // The empty line counts here because text follows it: 24 + 1 + 1 = 26.
        QTest::newRow("text after an empty line after the 24th")
            << Text(Lines() + QStringList{"", "x"}) << "26 lines where 24 belong";
        QTest::newRow("a line of 4 bytes")
            << Text(With(6, "00 11 22 33")) << "line 6: 4 bytes where 10 belong";
        QTest::newRow("an empty line among the 24")
            << Text(With(3, "")) << "line 3: no bytes where 10 belong";
        QTest::newRow("ZZ where a byte belongs")
            << Text(With(3, "00 11 ZZ 33 44 55 66 77 88 99")) << "line 3: \"ZZ\" is no hex byte";
        // Without its last character the line ends in "88 9", so the quote has one digit instead
        // of two.
        QTest::newRow("half a byte at the end")
            << Text(With(24, TenBytes.chopped(1))) << "line 24: \"9\" is no hex byte";
        QTest::newRow("an 11th byte")
            << Text(With(2, TenBytes + " AB")) << "line 2: \" AB\" after the last byte";
        QTest::newRow("a comma between bytes") << Text(With(1, "00,11 22 33 44 55 66 77 88 99"))
                                               << "line 1: \",\" where one blank belongs";
        // A character that cannot be printed is quoted by its hex code.
        QTest::newRow("a tab between bytes") << Text(With(7, "00\t11 22 33 44 55 66 77 88 99"))
                                             << "line 7: \"\\x09\" where one blank belongs";
        // The two characters where a byte belongs are taken together, so the quote is the blank
        // and the first digit of "00".
        QTest::newRow("a blank before the first byte")
            << Text(With(1, ' ' + TenBytes)) << "line 1: \" 0\" is no hex byte";
        QTest::newRow("a UTF-8 byte-order mark")
            << "\xEF\xBB\xBF" + Text(Lines()) << "line 1: a byte-order mark before the first byte";
        // The text is ASCII, so each character followed by a zero byte is its little-endian UTF-16
        // form, after the mark FF FE.
        QByteArray utf16("\xFF\xFE");
        for (const char c : Text(Lines()))
            utf16 += QByteArray(1, c) + '\0';
        QTest::newRow("UTF-16") << utf16 << "line 1: a byte-order mark before the first byte";
        QByteArray binary;
        for (int b = 0; b < 256; ++b)
            binary += char(b);
        QTest::newRow("binary") << binary << "line 1: \"\\x00\\x01\" is no hex byte";
        // Of the 40 characters after the tenth byte the quote keeps the first 12.
        QTest::newRow("a long quote is cut short")
            << Text(With(5, TenBytes + QString(40, 'x')))
            << "line 5: \"xxxxxxxxxxxx...\" after the last byte";
    }
    void wellFormedBlockFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, fault);
        const QStringList lines = BlockFile::SplitLines(file);
        const std::optional<BlockFile::TFault> found = BlockFile::FirstFault(lines);
        // No fault gives a null QString, which compares equal to the empty one of the well-formed
        // rows.
        QCOMPARE(found ? found->Text() : QString(), fault);

        // As a file: the block of a well-formed one, none of any other.
        const BlockFile::TBlockRead read =
            BlockFile::ReadBlock(WriteFile(dir.filePath("block.txt"), file));
        // The lines come back for a refused file too; only the block stays empty.
        QCOMPARE(read.lines, lines);
        if (fault.isEmpty()) {
            QCOMPARE(read.outcome, Outcome::Block);
            QCOMPARE(read.block, TheBlock());
        } else {
            QCOMPARE(read.outcome, Outcome::Refused);
            QCOMPARE(read.reason, "not a well-formed block file (" + fault + ')');
            QVERIFY(read.block.isEmpty());
        }
    }

    // Only a regular file, also behind a link, up to the bound is read; a FIFO, a device or a
    // directory is not even opened. Load reads by the same rule.
    // A block is saved into a regular file only, also through a link: a FIFO or a device that
    // the name leads to stays what it is, and the save says why it was not done.
    void savesOnlyIntoRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("saved");
        QTest::newRow("a new file") << "new" << true;
        QTest::newRow("a block file") << "block" << true;
        QTest::newRow("a link to a block file") << "link" << true;
        QTest::newRow("a FIFO") << "fifo" << false;
        QTest::newRow("a link to a FIFO") << "fifo link" << false;
        QTest::newRow("a directory") << "directory" << false;
    }
    void savesOnlyIntoRegularFiles()
    {
        QFETCH(QString, kind);
        QFETCH(bool, saved);
#ifdef Q_OS_WIN
        if (kind.contains("link") || kind.contains("fifo"))
            QSKIP("no links or FIFOs of this kind on Windows");
#endif
        // A directory for each row, so that no file, link or FIFO of an earlier row is in the way.
        const QTemporaryDir files;
        const QString path = files.filePath("Projector1_Source3.txt");
        const QString target = files.filePath("target");
        // "old" is no well-formed block, so reading TheBlock() back at the end shows that the save
        // replaced the content.
        if (kind == "block")
            WriteFile(path, "old");
        if (kind == "link")
            QVERIFY(QFile::link(WriteFile(target, "old"), path));
        // For "fifo link" the FIFO stands at target and path becomes the link to it; for "fifo" it
        // stands at path itself.
        if ((kind == "fifo" && !MakeFifo(path)) || (kind == "fifo link" && !MakeFifo(target)))
            QSKIP("no FIFOs here");
        if (kind == "fifo link")
            QVERIFY(QFile::link(target, path));
        if (kind == "directory")
            QVERIFY(QDir().mkpath(path));

        QString reason;
        QCOMPARE(BlockFile::Save(path, Lines(), reason), saved);
        QCOMPARE(reason, saved ? QString() : QStringLiteral("not a regular file"));
        // QFileInfo looks through a link here, so this covers both FIFO rows: a save that put a
        // regular file in the FIFO's place would fail it.
        if (kind.startsWith("fifo"))
            QVERIFY(!QFileInfo(path).isFile());
        // The link itself must survive: a save that replaced the name instead of writing to its
        // target would fail here.
        if (kind.contains("link"))
            QVERIFY(QFileInfo(path).isSymLink());
        if (saved)
            QCOMPARE(BlockFile::ReadBlock(path).block, TheBlock());
    }

    void onlyRegularFilesUpToTheBoundAreRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("outcomeValue");
        QTest::addColumn<QString>("reason"); // empty: the system's

        QTest::newRow("a block file") << "block" << int(Outcome::Block) << "";
        QTest::newRow("a link to a block file") << "link" << int(Outcome::Block) << "";
        QTest::newRow("the largest file read") << "largest" << int(Outcome::Block) << "";
        // 65537 is LargestFileSize + 1, so the bound itself, 65536 bytes, is still read.
        QTest::newRow("one byte larger")
            << "larger" << int(Outcome::Refused) << "too large for a block file (65537 bytes)";
        QTest::newRow("4 MB") << "4 MB" << int(Outcome::Refused)
                              << "too large for a block file (4194304 bytes)";
        QTest::newRow("missing") << "missing" << int(Outcome::Missing) << "";
        QTest::newRow("a directory")
            << "directory" << int(Outcome::Refused) << "not a regular file";
        QTest::newRow("a FIFO") << "fifo" << int(Outcome::Refused) << "not a regular file";
        // /dev/zero has no end, so a read up to the end of the file would not return.
        QTest::newRow("a link to /dev/zero")
            << "zero" << int(Outcome::Refused) << "not a regular file";
        QTest::newRow("a file that fails every read")
            << "unreadable" << int(Outcome::Unreadable) << "";
    }
    void onlyRegularFilesUpToTheBoundAreRead()
    {
        QFETCH(QString, kind);
        QFETCH(int, outcomeValue);
        const auto outcome = Outcome(outcomeValue);
        QFETCH(QString, reason);
        const QTemporaryDir files;
        const QString path = files.filePath("Projector1_Source3.txt");
        const QByteArray block = Text(Lines());
        if (kind == "block") {
            WriteFile(path, block);
        } else if (kind == "link") {
#ifdef Q_OS_WIN
            QSKIP("a link is a shortcut file on Windows");
#endif
            QVERIFY(QFile::link(WriteFile(files.filePath("real.txt"), block), path));
        } else if (kind == "largest" || kind == "larger") {
            const qint64 size = BlockFile::LargestFileSize + (kind == "larger" ? 1 : 0);
            // Empty lines after the 24th are allowed, so the filling leaves the block well-formed
            // and the size alone decides the outcome.
            WriteFile(path, block + QByteArray(size - block.size(), '\n'));
        } else if (kind == "4 MB") {
            // The division rounds down, so one more copy makes the text at least 4 MB long; left()
            // then cuts it to exactly 4194304 bytes.
            WriteFile(path, block.repeated(4 * 1024 * 1024 / block.size() + 1).left(4194304));
        } else if (kind == "directory") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "fifo") {
            if (!MakeFifo(path))
                QSKIP("no FIFOs here");
        } else if (kind == "zero") {
            if (!QFile::exists("/dev/zero"))
                QSKIP("no /dev/zero here");
            QVERIFY(QFile::link("/dev/zero", path));
        } else if (kind == "unreadable") {
            if (!ReplaceByUnreadableFile(path))
                QSKIP("no /proc/self/mem to stand for an unreadable file");
        }

        bool held = false;
        const BlockFile::TBlockRead read = ReadUnheld(path, BlockFile::ReadBlock, held);
        QVERIFY2(!held, "the read waited");
        QCOMPARE(read.outcome, outcome);
        // Where the row gives no reason the wording is the system's, and only the next check
        // applies: a reason is present exactly when no block was read.
        if (!reason.isEmpty())
            QCOMPARE(read.reason, reason);
        QCOMPARE(read.reason.isEmpty(), outcome == Outcome::Block);
        if (outcome == Outcome::Block)
            QCOMPARE(read.block, TheBlock());

        QStringList lines;
        QString loadReason;
        // Load fills lines and loadReason on the other thread. They may be looked at afterwards
        // because ReadUnheld returns only once that thread has its result.
        const bool loaded = ReadUnheld(
            path, [&](const QString& name) { return BlockFile::Load(name, lines, loadReason); },
            held);
        QVERIFY2(!held, "the load waited");
        // Load answers only yes or no: missing, refused and unreadable all give false, and the
        // reason, the same as ReadBlock's, tells them apart.
        QCOMPARE(loaded, outcome == Outcome::Block);
        QCOMPARE(loadReason, read.reason);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc file has to be included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBlockFile)
#include "test_blockfile.moc"
