// The version reader: finding the version information in a file and answering queries, on the
// program's own executable, on small ELF and PE files, and on damaged and random input.

#include "ElfImage.h"
#include "PeImage.h"
#include "TestFiles.h"
#include "VersionInfoReader.h"
#include "VersionInfoWriter.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace VersionInfoReader;

namespace
{

VersionInfoContent SampleContent()
{
    VersionInfoContent content;
    content.fileVersion = {2, 3, 4, 5};
    content.productVersion = {2, 3, 0, 0};
    content.translations = {0x04B00407};
    content.stringTables = {{"040704B0", {{"ProductName", "Beispiel"}, {"Comments", "Grüße"}}}};
    return content;
}

QByteArray SampleInfo()
{
    return BuildVersionInfo(SampleContent());
}

QByteArray SampleImage(ElfFormat format = {})
{
    return ElfImage({{".text", QByteArray(100, '\x90')},
                     {ElfSectionName, SampleInfo()},
                     {".data", QByteArray(8, '\x01')}},
                    format);
}

QByteArray FindIn(const QByteArray& image)
{
    QBuffer buffer;
    buffer.setData(image);
    buffer.open(QIODevice::ReadOnly);
    return FindVersionInfo(buffer);
}

// A 64-bit ELF image whose name table lies at an offset far past the end of the file, and whose
// version section names itself by an offset into that table that, added to it, wraps around to
// where ".qvversion" stands in the image.
QByteArray NameTableBeyondTheImage()
{
    QByteArray image = ElfImage({{ElfSectionName, SampleInfo()}});
    const auto tableOffset = qFromLittleEndian<quint64>(image.constData() + 0x28);
    char* const versionEntry = image.data() + tableOffset + 64; // after the null section
    char* const namesEntry = versionEntry + 64;
    const auto namesOffset = qFromLittleEndian<quint64>(namesEntry + 24);
    qToLittleEndian<quint64>(quint64(0) - 16, namesEntry + 24);
    qToLittleEndian<quint64>(0xFFFFFFFF, namesEntry + 32);
    qToLittleEndian<quint32>(quint32(namesOffset + 1 + 16), versionEntry); // 1: after the zero
    return image;
}

quint32 DoubleWord(const QByteArray& bytes, int index)
{
    return qFromLittleEndian<quint32>(bytes.constData() + 4 * index);
}

// Every query that the About box makes, and a few more; none may fail in any other way than by
// answering nothing.
void QueryEverything(const QByteArray& info)
{
    for (const char* subBlock :
         {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\040904E4\\ProductName",
          "\\StringFileInfo\\040704B0\\Comments", "\\StringFileInfo"}) {
        QueryValue(info, QString::fromLatin1(subBlock));
        QueryText(info, QString::fromLatin1(subBlock));
    }
}

} // namespace

class TestVersionInfoReader : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Each program under its own description; the other texts are the product's.
    void programCarriesItsVersionInfo_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("description");
        QTest::newRow("window") << QUORVANE_EXECUTABLE
                                << "Easy control all Barco 708 projectors for D3 adjustment";
        QTest::newRow("quorvanectl") << QUORVANECTL_EXECUTABLE << "Quorvane 708 command line";
    }
    void programCarriesItsVersionInfo()
    {
        QFETCH(QString, program);
        QFETCH(QString, description);
        const quint32 size = FileVersionInfoSize(program);
        QVERIFY(size > 0);
        const QByteArray info = FileVersionInfo(program, size);
        QCOMPARE(quint32(info.size()), size);

        const auto fixed = QueryValue(info, u"\\");
        QVERIFY(fixed);
        QCOMPARE(fixed->size(), 52);
        QCOMPARE(DoubleWord(*fixed, 0), 0xFEEF04BDu); // signature
        QCOMPARE(DoubleWord(*fixed, 2), 0x00010000u); // file version 1.0
        QCOMPARE(DoubleWord(*fixed, 3), 0x0000000Fu); //              .0.15
        QCOMPARE(DoubleWord(*fixed, 4), 0x00010000u); // product version 1.0
        QCOMPARE(DoubleWord(*fixed, 5), 0x0000000Fu); //                 .0.15
        QCOMPARE(DoubleWord(*fixed, 7), 0u);          // no flags
        QCOMPARE(DoubleWord(*fixed, 8), 0x4u);        // 32-bit Windows
        QCOMPARE(DoubleWord(*fixed, 9), 0x1u);        // application

        QCOMPARE(QueryValue(info, u"\\VarFileInfo\\Translation"), QByteArray("\x09\x04\xE4\x04"));
        const QString table = QStringLiteral("\\StringFileInfo\\040904E4\\");
        QCOMPARE(QueryText(info, table + "ProductName"), QStringLiteral("Quorvane 708"));
        QCOMPARE(QueryText(info, table + "FileVersion"), QStringLiteral("1.0.0.15"));
        QCOMPARE(QueryText(info, table + "ProductVersion"), QStringLiteral("1.0.0.0"));
        QCOMPARE(QueryText(info, table + "FileDescription"), description);
        QVERIFY(QueryText(info, table + "LegalCopyright")->contains(u"Sandvale"));
        QVERIFY(!QueryText(info, table + "Comments")->isEmpty());
        for (const char* empty :
             {"CompanyName", "InternalName", "LegalTrademarks", "OriginalFilename"})
            QCOMPARE(QueryText(info, table + empty), QString(""));
    }

#ifdef Q_OS_WIN
    // Both programs show the program's icon and start under their application manifest: with
    // the rights of whoever starts them, for Windows 7 to 11; the window at each monitor's scale
    // and with the common controls of version 6.
    void programCarriesItsIconAndManifest_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("wanted");
        QTest::addColumn<QStringList>("unwanted");
        const QStringList everyProgram{
            "level=\"asInvoker\"",
            "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", // Windows 7
            "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", // Windows 8
            "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", // Windows 8.1
            "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", // Windows 10 and 11
        };
        QTest::newRow("window") << QUORVANE_EXECUTABLE
                                << everyProgram + QStringList{"PerMonitorV2, PerMonitor",
                                                              "true/pm",
                                                              "Microsoft.Windows.Common-Controls"}
                                << QStringList{"activeCodePage"};
        QTest::newRow("quorvanectl") << QUORVANECTL_EXECUTABLE << everyProgram
                                     << QStringList{"dpiAware", "activeCodePage"};
    }
    void programCarriesItsIconAndManifest()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, wanted);
        QFETCH(QStringList, unwanted);
        const HMODULE image = LoadLibraryExW(reinterpret_cast<LPCWSTR>(program.utf16()), nullptr,
                                             LOAD_LIBRARY_AS_DATAFILE);
        QVERIFY2(image, qPrintable(program));
        QVERIFY(FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14))); // RT_GROUP_ICON
        const HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
        QVERIFY(found); // RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID
        const QString manifest = QString::fromUtf8(
            static_cast<const char*>(LockResource(LoadResource(image, found))),
            int(SizeofResource(image, found)));
        FreeLibrary(image);
        for (const QString& text : wanted)
            QVERIFY2(manifest.contains(text), qPrintable(text));
        for (const QString& text : unwanted)
            QVERIFY2(!manifest.contains(text), qPrintable(text));
    }
#endif

    void queries_data()
    {
        QTest::addColumn<QString>("subBlock");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("text");
        QTest::newRow("entry") << "\\StringFileInfo\\040704B0\\ProductName" << true << "Beispiel";
        QTest::newRow("non-Latin text")
            << "\\StringFileInfo\\040704B0\\Comments" << true << "Grüße";
        QTest::newRow("keys in any case")
            << "\\stringfileinfo\\040704b0\\PRODUCTNAME" << true << "Beispiel";
        QTest::newRow("without leading backslash")
            << "StringFileInfo\\040704B0\\ProductName" << true << "Beispiel";
        QTest::newRow("missing entry") << "\\StringFileInfo\\040704B0\\CompanyName" << false << "";
        QTest::newRow("other table") << "\\StringFileInfo\\040904E4\\ProductName" << false << "";
        QTest::newRow("below a leaf")
            << "\\StringFileInfo\\040704B0\\ProductName\\x" << false << "";
        QTest::newRow("key prefix") << "\\StringFileInfo\\040704B0\\Product" << false << "";
    }

    void queries()
    {
        QFETCH(QString, subBlock);
        QFETCH(bool, found);
        QFETCH(QString, text);
        const auto answer = QueryText(SampleInfo(), subBlock);
        QCOMPARE(answer.has_value(), found);
        if (found)
            QCOMPARE(*answer, text);
    }

    // Laid out here rather than by the writer: a structure without fixed info, with a string
    // whose length is counted in bytes instead of characters, as some resource compilers do.
    void handMadeStructure()
    {
        QByteArray info;
        const auto word = [&](quint16 w) { info.append(char(w & 0xFF)).append(char(w >> 8)); };
        const auto text = [&](const char* characters) {
            for (const char* c = characters; *c; ++c)
                word(quint16(*c));
            word(0);
        };
        const auto open = [&](quint16 valueLength, const char* key) {
            const qsizetype start = info.size();
            word(0); // the length, set when the block is complete
            word(valueLength);
            word(1);
            text(key);
            while (info.size() % 4 != 0)
                info.append('\0');
            return start;
        };
        const auto close = [&](qsizetype start) {
            qToLittleEndian(quint16(info.size() - start), info.data() + start);
        };
        const qsizetype root = open(0, "VS_VERSION_INFO");
        const qsizetype stringFileInfo = open(0, "StringFileInfo");
        const qsizetype table = open(0, "ABCD");
        const qsizetype entry = open(8, "Name"); // 8 bytes: "Quo" and its zero
        text("Quo");
        for (qsizetype block : {entry, table, stringFileInfo, root})
            close(block);

        QCOMPARE(QueryText(info, u"\\StringFileInfo\\ABCD\\Name"), QStringLiteral("Quo"));
        QCOMPARE(QueryValue(info, u"\\"), QByteArray());
        QVERIFY(!QueryValue(info, u"\\VarFileInfo\\Translation"));
    }

    void imageFormats_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::newRow("ELF 64-bit little-endian") << SampleImage({true, false});
        QTest::newRow("ELF 32-bit little-endian") << SampleImage({false, false});
        QTest::newRow("ELF 64-bit big-endian") << SampleImage({true, true});
        QTest::newRow("ELF 32-bit big-endian") << SampleImage({false, true});
        QTest::newRow("PE32+") << PeImage(SampleInfo(), true);
        QTest::newRow("PE32") << PeImage(SampleInfo(), false);
    }

    void imageFormats()
    {
        QFETCH(QByteArray, image);
        const QString path = WriteFile(dir.filePath("image"), image);
        QCOMPARE(FileVersionInfoSize(path), quint32(SampleInfo().size()));
        QCOMPARE(FileVersionInfo(path, FileVersionInfoSize(path)), SampleInfo());
        QCOMPARE(FileVersionInfo(path, 10), SampleInfo().left(10));
    }

    void filesWithoutVersionInfo_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("text file") << QByteArray("VS_VERSION_INFO is not here\n");
        QTest::newRow("ELF without the section") << ElfImage({{".text", "code"}});
        QTest::newRow("DOS header only") << PeImage(SampleInfo()).left(64);
        QByteArray otherType = PeImage(SampleInfo());
        otherType[0x200 + 16] = 24; // a manifest instead of the version resource
        QTest::newRow("PE without a version resource") << otherType;
        QTest::newRow("section of another name")
            << ElfImage({{QByteArray(ElfSectionName) + "x", SampleInfo()}});
        QTest::newRow("section without file content")
            << ElfImage({{ElfSectionName, SampleInfo(), 8}});
        QTest::newRow("section that holds no version structure")
            << ElfImage({{ElfSectionName, QByteArray(64, 'x')}});
        QTest::newRow("structure longer than its section")
            << ElfImage({{ElfSectionName, SampleInfo().chopped(1)}});
        QByteArray wrongRoot = SampleInfo();
        wrongRoot[6] = 'W'; // the root key
        QTest::newRow("root of another name") << ElfImage({{ElfSectionName, wrongRoot}});
        QTest::newRow("name table beyond the image") << NameTableBeyondTheImage();
    }

    void filesWithoutVersionInfo()
    {
        QFETCH(QByteArray, content);
        const QString path = WriteFile(dir.filePath("without"), content);
        QCOMPARE(FileVersionInfoSize(path), 0u);
        QCOMPARE(FileVersionInfo(path, 0xFFFF), QByteArray());
    }

    void pathsThatAreNoFiles()
    {
        QCOMPARE(FileVersionInfoSize(dir.filePath("does-not-exist")), 0u);
        QCOMPARE(FileVersionInfoSize(dir.path()), 0u);
        QCOMPARE(FileVersionInfoSize(QString()), 0u);
    }

    // What the reader needs last stands at the end of the files: the section header table of the
    // ELF file, the version resource of the PE file. Any shorter file has none.
    void truncatedImages()
    {
        for (const QByteArray& image : {SampleImage(), PeImage(SampleInfo())}) {
            QCOMPARE(FindIn(image), SampleInfo());
            for (qsizetype length = 0; length < image.size(); ++length)
                QCOMPARE(FindIn(image.left(length)), QByteArray());
        }
    }

    void truncatedStructures()
    {
        const QByteArray info = SampleInfo();
        for (qsizetype length = 0; length < info.size(); ++length) {
            const QByteArray part = info.left(length);
            QVERIFY(!QueryValue(part, u"\\"));
            QVERIFY(!QueryText(part, u"\\StringFileInfo\\040704B0\\ProductName"));
        }
    }

    // Damaged copies of a good image and of a good structure, and files of random bytes: the
    // reader may find anything or nothing, but it must come back.
    void randomDamage()
    {
        QRandomGenerator random(20240507);
        const QByteArray images[] = {SampleImage(), PeImage(SampleInfo())};
        const QByteArray info = SampleInfo();
        for (int round = 0; round < 4000; ++round) {
            QByteArray damagedImage = images[round % 2];
            QByteArray damagedInfo = info;
            for (int n = random.bounded(1, 9); n > 0; --n) {
                damagedImage[random.bounded(damagedImage.size())] = char(random.bounded(256));
                damagedInfo[random.bounded(damagedInfo.size())] = char(random.bounded(256));
            }
            QueryEverything(FindIn(damagedImage));
            QueryEverything(damagedInfo);
        }
        for (int round = 0; round < 500; ++round) {
            QByteArray bytes(random.bounded(0, 4096), '\0');
            for (char& byte : bytes)
                byte = char(random.bounded(256));
            // Random files that begin like an ELF file, like a PE file, or like neither.
            const QByteArray magic = round % 3 == 0   ? QByteArray("\177ELF\x02\x01")
                                     : round % 3 == 1 ? QByteArray("MZ")
                                                      : QByteArray();
            bytes.replace(0, qMin(magic.size(), bytes.size()), magic);
            QueryEverything(FindIn(bytes));
            QueryEverything(bytes);
        }
    }
};

QTEST_GUILESS_MAIN(TestVersionInfoReader)
#include "test_versioninforeader.moc"
