// Text for a file or pipe that Windows console programs read: in their code page, a character
// that it lacks as "?", lines ending in CR LF.

#include "CodePageText.h"

#include <QTest>

class TestCodePageText : public QObject
{
    Q_OBJECT

private slots:
    void codePageText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<unsigned>("codePage");
        QTest::addColumn<QByteArray>("bytes");
        // A folder of a Swiss planetarium in the consoles of Western Europe.
        const QString folder = QStringLiteral("C:\\Blöcke\\3.1");
        QTest::newRow("OEM 850") << folder << 850u
                                 << QByteArray("C:\\Bl\x94"
                                               "cke\\3.1");
        QTest::newRow("ANSI 1252") << folder << 1252u
                                   << QByteArray("C:\\Bl\xf6"
                                                 "cke\\3.1");
        QTest::newRow("UTF-8") << folder << 65001u
                               << QByteArray("C:\\Bl\xc3\xb6"
                                             "cke\\3.1");
        QTest::newRow("lacking") << QStringLiteral("\u20ac \u0394") << 850u << QByteArray("? ?");
        QTest::newRow("lines") << QStringLiteral("a\nb\n") << 850u << QByteArray("a\r\nb\r\n");
        QTest::newRow("empty") << QString() << 850u << QByteArray();
    }

    void codePageText()
    {
        QFETCH(QString, text);
        QFETCH(unsigned, codePage);
        QFETCH(QByteArray, bytes);
        QCOMPARE(CodePageText(text, codePage), bytes);
    }
};

QTEST_GUILESS_MAIN(TestCodePageText)
#include "test_codepagetext.moc"
