// Text for the command line written to a pipe or a file on Windows: JSON is UTF-8 whatever the
// console's code page, its lines ending in CR LF as every line there.

#include "Console.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

namespace
{

// Standard output goes to handle while an object lives, then where it went before.
class TStandardOutputTo
{
public:
    explicit TStandardOutputTo(HANDLE handle) : Before(GetStdHandle(STD_OUTPUT_HANDLE))
    {
        SetStdHandle(STD_OUTPUT_HANDLE, handle);
    }
    ~TStandardOutputTo() { SetStdHandle(STD_OUTPUT_HANDLE, Before); }
    TStandardOutputTo(const TStandardOutputTo&) = delete;
    TStandardOutputTo& operator=(const TStandardOutputTo&) = delete;

private:
    HANDLE Before;
};

// The bytes that PrintForCommandLine writes on standard output when it goes to a pipe.
QByteArray ThroughPipe(const QString& text, TCommandLineText kind)
{
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, nullptr, 1 << 16))
        qFatal("no pipe");
    {
        TStandardOutputTo pipe(writeEnd);
        if (!PrintForCommandLine(stdout, text, kind))
            qFatal("the pipe took not all of the text");
    }
    CloseHandle(writeEnd);
    QByteArray bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, qsizetype(read));
    CloseHandle(readEnd);
    return bytes;
}

// The bytes that PrintForCommandLine writes on standard output when it goes to a file.
QByteArray ThroughFile(const QString& text, TCommandLineText kind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("output.txt"));
    HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_WRITE, 0,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        qFatal("no file");
    {
        TStandardOutputTo toFile(file);
        if (!PrintForCommandLine(stdout, text, kind))
            qFatal("the file took not all of the text");
    }
    CloseHandle(file);
    QFile written(path);
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
}

} // namespace

class TestConsole : public QObject
{
    Q_OBJECT

private slots:
    void jsonIsUtf8_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        const QString folder = QStringLiteral("{\"file\":\"C:\\\\Bl\u00f6cke\\\\3.1\"}\n");
        const QByteArray utf8Folder("{\"file\":\"C:\\\\Bl\xc3\xb6"
                                    "cke\\\\3.1\"}\r\n");
        QTest::newRow("pipe, Western European") << true << folder << utf8Folder;
        QTest::newRow("file, Western European") << false << folder << utf8Folder;
        const QString cyrillic = QStringLiteral("{\"reason\":\"\u0434\u043e\u043c\"}\n");
        const QByteArray utf8Cyrillic("{\"reason\":\"\xd0\xb4\xd0\xbe\xd0\xbc\"}\r\n");
        QTest::newRow("pipe, beyond every code page of Western Europe")
            << true << cyrillic << utf8Cyrillic;
        QTest::newRow("file, beyond every code page of Western Europe")
            << false << cyrillic << utf8Cyrillic;
        QTest::newRow("pipe, two lines")
            << true << QStringLiteral("{\"a\":\"\u00fc\"}\n{\"b\":1}\n")
            << QByteArray("{\"a\":\"\xc3\xbc\"}\r\n{\"b\":1}\r\n");
    }

    void jsonIsUtf8()
    {
        QFETCH(bool, pipe);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        const QByteArray written = pipe ? ThroughPipe(text, TCommandLineText::Json)
                                        : ThroughFile(text, TCommandLineText::Json);
        QCOMPARE(written, bytes);
    }
};

QTEST_GUILESS_MAIN(TestConsole)
#include "test_console.moc"
