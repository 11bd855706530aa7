// Block files as the simulator reads them at start and writes them when a block arrives.

#include "FileSizeLimit.h"
#include "SimBlockFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace BlockFile = Sim::BlockFile;

namespace
{

// Each byte equals its own index, so a byte that is lost, doubled or moved shows up in a
// comparison.
QByteArray CountingBlock()
{
    QByteArray block(240, '\0');
    for (int i = 0; i < 240; ++i)
        block[i] = char(i);
    return block;
}

} // namespace

// Format and Parse are tested on text in memory first, then Write and Read on files in a temporary
// directory of each test's own. Format's output serves as the expected file content and as the
// starting point for the damaged texts, so its exact layout is fixed by the first test.
class TestSimBlockFile : public QObject
{
    Q_OBJECT
private slots:
    void formatIs24LinesOf10HexBytes();
    void parseAccepts_data();
    void parseAccepts();
    void parseRefuses_data();
    void parseRefuses();
    void writeThenReadInTheNamedFile();
    void writeReplacesALongerFile();
    void errorsNameTheFile();
    void writeCutShortKeepsTheFileThatWasThere();
};

void TestSimBlockFile::formatIs24LinesOf10HexBytes()
{
    const QByteArray text = BlockFile::Format(CountingBlock());
    // Ten bytes take 29 characters, and CR LF makes 31 per line; 24 * 31 = 744.
    QCOMPARE(text.size(), 744);
    QVERIFY(text.startsWith("00 01 02 03 04 05 06 07 08 09\r\n0A 0B 0C"));
    // The last line holds bytes 230 to 239, and it has a line end as well.
    QVERIFY(text.endsWith("\r\nE6 E7 E8 E9 EA EB EC ED EE EF\r\n"));
    QCOMPARE(text.count("\r\n"), 24);
}

void TestSimBlockFile::parseAccepts_data()
{
    QTest::addColumn<QByteArray>("text");
    const QByteArray crlf = BlockFile::Format(CountingBlock());
    QByteArray lf = crlf;
    lf.replace("\r\n", "\n");

    QTest::newRow("as written") << crlf;
    QTest::newRow("LF line ends") << lf;
    // Cuts off the final CR LF, so the 24th line ends with the text.
    QTest::newRow("no line end after the last line") << crlf.chopped(2);
    QTest::newRow("lower-case digits") << crlf.toLower();
}

void TestSimBlockFile::parseAccepts()
{
    QFETCH(QByteArray, text);
    QString error;
    const auto block = BlockFile::Parse(text, &error);
    QVERIFY2(block, qPrintable(error));
    QCOMPARE(*block, CountingBlock());
}

void TestSimBlockFile::parseRefuses_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    const QByteArray good = BlockFile::Format(CountingBlock());
    auto withLine3 = [&](const QByteArray& line) {
        // Splitting at LF leaves the CR on each piece, which is why the replacement gets one
        // added. Index 2 is the third line, bytes 0x14 to 0x1D, and joining restores the other
        // lines unchanged.
        QList<QByteArray> lines = good.split('\n');
        lines[2] = line + '\r';
        return lines.join('\n');
    };

    QTest::newRow("empty") << QByteArray() << "0 lines";
    // 31 characters make one line with its end, so the cut falls exactly between lines and only
    // the count is wrong.
    QTest::newRow("23 lines") << good.left(23 * 31) << "23 lines";
    QTest::newRow("25 lines") << good + good.left(31) << "25 lines";
    QTest::newRow("an empty line at the end") << good + "\r\n"
                                              << "25 lines";
    // Without any LF the whole text counts as one line.
    QTest::newRow("CR alone as line end") << QByteArray(good).replace("\r\n", "\r") << "1 lines";
    QTest::newRow("9 bytes") << withLine3("14 15 16 17 18 19 1A 1B 1C") << "line 3";
    QTest::newRow("11 bytes") << withLine3("14 15 16 17 18 19 1A 1B 1C 1D 1E") << "line 3";
    QTest::newRow("no hex digit") << withLine3("14 15 16 17 1G 19 1A 1B 1C 1D") << "line 3";
    QTest::newRow("comma between bytes") << withLine3("14,15 16 17 18 19 1A 1B 1C 1D") << "line 3";
    QTest::newRow("blank at the end") << withLine3("14 15 16 17 18 19 1A 1B 1C 1D ") << "line 3";
}

void TestSimBlockFile::parseRefuses()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(!BlockFile::Parse(text, &error));
    // The reason is only a part of the message: the line count for a wrong number of lines, the
    // line's number, counted from 1, for a bad line.
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void TestSimBlockFile::writeThenReadInTheNamedFile()
{
    QTemporaryDir dir;
    const QString path = BlockFile::Path(dir.path(), 12, 93);
    // Two different numbers show that the projector comes before the source in the name.
    QCOMPARE(path, dir.path() + "/Projector12_Source93.txt");

    QString error;
    QVERIFY2(BlockFile::Write(path, CountingBlock(), &error), qPrintable(error));
    QCOMPARE(ReadAll(path), BlockFile::Format(CountingBlock()));
    const auto block = BlockFile::Read(path, &error);
    QVERIFY2(block, qPrintable(error));
    QCOMPARE(*block, CountingBlock());
}

void TestSimBlockFile::writeReplacesALongerFile()
{
    QTemporaryDir dir;
    const QString path = BlockFile::Path(dir.path(), 1, 3);
    // 2000 characters are more than the 744 of a block file, so leftovers of the old content would
    // show behind the new one.
    WriteFile(path, QByteArray(2000, 'x'));

    QString error;
    QVERIFY(BlockFile::Write(path, QByteArray(240, '\0'), &error));
    QCOMPARE(ReadAll(path), BlockFile::Format(QByteArray(240, '\0')));
}

void TestSimBlockFile::errorsNameTheFile()
{
    QTemporaryDir dir;
    QString error;
    // The directory "none" is not created, so both writing and reading must fail, and Write must
    // not create it.
    const QString missingDirectory = BlockFile::Path(dir.path() + "/none", 1, 3);
    QVERIFY(!BlockFile::Write(missingDirectory, CountingBlock(), &error));
    QVERIFY2(error.startsWith(missingDirectory), qPrintable(error));

    QVERIFY(!BlockFile::Read(missingDirectory, &error));
    QVERIFY2(error.startsWith(missingDirectory), qPrintable(error));

    const QString broken = BlockFile::Path(dir.path(), 1, 3);
    WriteFile(broken, "00 01\r\n");
    QVERIFY(!BlockFile::Read(broken, &error));
    // The single line is also too short, but the number of lines is what gets reported.
    QCOMPARE(error, broken + ": not a block file: 1 lines where a block file has 24");
}

// A disk that fills up during the write: the write fails and the block file that was there stays.
void TestSimBlockFile::writeCutShortKeepsTheFileThatWasThere()
{
    QTemporaryDir dir;
    const QString path = BlockFile::Path(dir.path(), 1, 3);
    const QByteArray good = BlockFile::Format(CountingBlock());
    WriteFile(path, good);

    QString error;
    // Starts as true, so the check below passes only if Write itself reports the failure.
    bool written = true;
    {
        // The 744 characters of a block file do not fit under 300, so the write breaks off. The
        // braces end the limit's life before the results are checked.
        const FileSizeLimit limit(300);
        QVERIFY(limit.IsActive());
        written = BlockFile::Write(path, QByteArray(240, '\x11'), &error);
    }
    QVERIFY(!written);
    QVERIFY2(error.startsWith(path), qPrintable(error));
    QCOMPARE(ReadAll(path), good);
    // Exactly one name in the directory means that the failed write left no partial file beside
    // the old one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Projector1_Source3.txt"});
}

QTEST_APPLESS_MAIN(TestSimBlockFile)
#include "test_sim_blockfile.moc"
