// The secrets of the network faces in their files: a missing file gets a generated secret, private
// from its making on; a file is read as the operator wrote it, and refused when it is open to
// other users, no regular file, or holds no secret of its kind, in words that never show what it
// holds; a renewed secret replaces the file whole.

#include "SecretFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace
{

#ifdef Q_OS_UNIX
// The mode bits of the file.
unsigned ModeOf(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}
#endif

bool IsGenerated(const QString& secret)
{
    static const QRegularExpression generated(
        QStringLiteral("^[%1]{%2}$").arg(QLatin1String(SecretAlphabet)).arg(GeneratedSecretLength));
    return generated.match(secret).hasMatch();
}

} // namespace

class TestSecretFile : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    QString Path(const QString& name) const { return dir.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // A missing file, in a folder that is missing too, gets a generated secret, which the next
    // read finds; even a permissive umask leaves the file the user's alone.
    void missingFileGetsGeneratedSecret()
    {
#ifdef Q_OS_UNIX
        const mode_t kept = ::umask(0);
#endif
        const TSecretFile file(AccessCode, Path("new/folder/remote-code"));
        QString why;
        const QString secret = file.Read(&why);
#ifdef Q_OS_UNIX
        ::umask(kept);
#endif
        QVERIFY2(IsGenerated(secret), qPrintable(secret + why));
        QCOMPARE(ReadAll(file.FileName()), secret.toLatin1() + '\n');
#ifdef Q_OS_UNIX
        QCOMPARE(ModeOf(file.FileName()), 0600u);
#endif
        QCOMPARE(file.Read(&why), secret);
        // No temporary file is left beside it.
        QCOMPARE(QDir(Path("new/folder")).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // Secrets drawn one after another differ, and use the whole alphabet in time.
    void generatedSecretsDiffer()
    {
        QSet<QString> secrets;
        QSet<QChar> used;
        for (int i = 0; i < 200; ++i) {
            const QString secret = GeneratedSecret();
            QVERIFY2(IsGenerated(secret), qPrintable(secret));
            secrets.insert(secret);
            for (const QChar c : secret)
                used.insert(c);
        }
        QCOMPARE(secrets.size(), 200);
        QCOMPARE(used.size(), qsizetype(sizeof(SecretAlphabet) - 1));
    }

    void writtenByHand_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("secret");
        QTest::newRow("as generated") << QByteArray("k7m2x9pq\n") << "k7m2x9pq";
        QTest::newRow("no line end") << QByteArray("Dome-2027!") << "Dome-2027!";
        QTest::newRow("blanks and a Windows line end around it")
            << QByteArray("  s3cret \r\n\r\n") << "s3cret";
        QTest::newRow("the longest PJLink password")
            << QByteArray(32, 'p') << QString(32, QLatin1Char('p'));
    }
    void writtenByHand()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, secret);
        const QString path = WriteFile(Path("by-hand"), bytes);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QString why;
        QCOMPARE(TSecretFile(PjlinkPassword, path).Read(&why), secret);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // What is refused, and the words that say why; the file stays as it was.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("openToOthers");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QByteArray() << false << "holds no PJLink password";
        QTest::newRow("only a line end") << QByteArray("\n") << false << "holds no PJLink password";
        QTest::newRow("a blank inside")
            << QByteArray("two words") << false << "holds characters that the PJLink password";
        QTest::newRow("a character beyond ASCII")
            << QByteArray("caf\xc3\xa9") << false << "holds characters that the PJLink password";
        QTest::newRow("longer than PJLink allows")
            << QByteArray(33, 'p') << false << "holds more than the 32 characters";
        QTest::newRow("too large a file") << QByteArray(300, 'p') << false << "is larger than";
#ifdef Q_OS_UNIX
        QTest::newRow("readable by others")
            << QByteArray("k7m2x9pq\n") << true << "is open to other users (mode 0644)";
#endif
    }
    void refused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, openToOthers);
        QFETCH(QString, reason);
        const QString path = WriteFile(Path("refused"), bytes);
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (openToOthers)
            permissions |= QFile::ReadGroup | QFile::ReadOther;
        QFile::setPermissions(path, permissions);
        QString why;
        QCOMPARE(TSecretFile(PjlinkPassword, path).Read(&why), QString());
        QVERIFY2(why.startsWith("the PJLink password file " + QDir::toNativeSeparators(path) + ' '),
                 qPrintable(why));
        QVERIFY2(why.contains(reason), qPrintable(why));
        // What the file holds is never in the words.
        const QByteArray held = bytes.trimmed();
        if (held.size() >= 4)
            QVERIFY2(!why.contains(QString::fromUtf8(held)), qPrintable(why));
        QCOMPARE(ReadAll(path), bytes);
    }

    // A FIFO, a folder or a link to nothing in the file's place is refused at once, without
    // waiting for a writer, and is not replaced.
    void irregularFileRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder") << "folder" << "is not a regular file";
#ifdef Q_OS_UNIX
        QTest::newRow("a FIFO") << "fifo" << "is not a regular file";
        QTest::newRow("a link to nothing") << "link" << "is a link to nothing";
#endif
    }
    void irregularFileRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString path = Path(kind);
        QVERIFY(kind == "fifo"     ? MakeFifo(path)
                : kind == "folder" ? QDir().mkdir(path)
                                   : QFile::link(Path("nowhere"), path));
        QString why;
        QCOMPARE(TSecretFile(AccessCode, path).Read(&why), QString());
        QVERIFY2(why.contains(reason), qPrintable(why));
        QVERIFY(!QFileInfo::exists(Path("nowhere")));
    }

    // A new secret replaces the file whole, private as before; one that cannot be written says
    // why and leaves the old one.
    void renewed()
    {
        const TSecretFile file(AccessCode, Path("renewed"));
        QString why;
        const QString first = file.Read(&why);
        const QString second = file.Renew(&why);
        QVERIFY2(IsGenerated(second), qPrintable(why));
        QVERIFY(second != first);
        QCOMPARE(file.Read(&why), second);
#ifdef Q_OS_UNIX
        QCOMPARE(ModeOf(file.FileName()), 0600u);
#endif
    }
    // A secret that cannot take the file's place (a folder is there) says why, and leaves no
    // temporary file behind.
    void renewalThatCannotBeWritten()
    {
        QVERIFY(QDir().mkpath(Path("taken/remote-code/inside")));
        const TSecretFile file(AccessCode, Path("taken/remote-code"));
        QString why;
        QCOMPARE(file.Renew(&why), QString());
        QVERIFY2(why.startsWith("the access code file ") && why.contains(" cannot be written"),
                 qPrintable(why));
        QCOMPARE(QDir(Path("taken")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"remote-code"});
    }

    // The default files lie in the user's own configuration folder, one for each secret.
    void defaultFiles()
    {
        QCOMPARE(QFileInfo(TSecretFile::AccessCodeFile()).fileName(), QStringLiteral("remote-code"));
        QCOMPARE(QFileInfo(TSecretFile::PjlinkPasswordFile()).fileName(),
                 QStringLiteral("pjlink-password"));
        QCOMPARE(QFileInfo(TSecretFile::AccessCodeFile()).path(),
                 QFileInfo(TSecretFile::PjlinkPasswordFile()).path());
        QVERIFY(TSecretFile::AccessCodeFile().endsWith("/Sandvale/Quorvane/remote-code"));
    }
};

QTEST_GUILESS_MAIN(TestSecretFile)
#include "test_secretfile.moc"
