// A request handed to the owner of its line gives what the same request run by quorvanectl itself
// gives: standard output for people and in JSON, standard error and the exit status, and the
// block files it reads or writes, named from the working directory of the program that asked.
// Two simulators alike stand for the line: quorvanectl runs each request itself on the first
// one, and at the same time hands it to `quorvanectl serve` on the second one.

#include "OwnerLine.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

class TestE2eOwner : public QObject, public OwnerLine
{
    Q_OBJECT

    QTemporaryDir servedBlocks; // the second simulator's blocks
    QTemporaryDir directWork;   // the working directories of the two runs
    QTemporaryDir servedWork;
    QTemporaryDir directData; // the direct runs' logs
    SimulatorProcess served;  // the line of the owner
    TRunningCtl serve;

    // The run's words with the times of day masked, and with the working directories of the two
    // runs as one.
    QString Comparable(QString text) const
    {
        static const QRegularExpression time(
            "\\d{4}-\\d\\d-\\d\\d[T ]\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?");
        text.replace(time, "<time>");
        text.replace(directWork.path(), "<work>");
        text.replace(servedWork.path(), "<work>");
        return text;
    }

    static QByteArray FileText(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

private slots:
    void initTestCase()
    {
        StartLine();
        QString failure;
        QVERIFY2(StartSimulator(served, {"--blocks", servedBlocks.path()}, failure),
                 qPrintable(failure));
        WriteSettings(1, 1, 3, setDir.path());
        QSettings settings(SettingsFile(), QSettings::IniFormat);
        settings.setValue("PortDevice2", served.Device);
        settings.sync();
        for (const QTemporaryDir* dir : {&directWork, &servedWork}) {
            QString error;
            QVERIFY2(Sim::BlockFile::Write(dir->filePath("own.txt"), OwnBlock(), &error),
                     qPrintable(error));
        }
        QVERIFY2(StartServe(serve, {"--port", "2"}, failure), qPrintable(failure));
    }

    void cleanupTestCase()
    {
        const CtlRun ended = EndServe(serve);
        QVERIFY2(ended.status == 0, qPrintable(ended.err));
        QVERIFY(sim.Stop());
        QVERIFY(served.Stop());
    }

    void aForwardedRequestGivesWhatADirectRunGives_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // A file of the working directory that the request writes, or nothing.
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("status");
        QTest::newRow("key to one") << QStringList{"key", "2", "enter"} << QString() << 0;
        QTest::newRow("key to all, json")
            << QStringList{"--json", "key", "all", "up"} << QString() << 0;
        QTest::newRow("beam off") << QStringList{"beam", "off", "all"} << QString() << 0;
        QTest::newRow("beam on, json")
            << QStringList{"beam", "on", "all", "--json"} << QString() << 0;
        QTest::newRow("read-block to a relative file")
            << QStringList{"read-block", "2", "93", "read.txt"} << "read.txt" << 0;
        QTest::newRow("source all after the read")
            << QStringList{"source", "all"} << QString() << 0;
        QTest::newRow("source all, json")
            << QStringList{"source", "all", "--json"} << QString() << 0;
        QTest::newRow("read-block to a relative file, json")
            << QStringList{"--json", "read-block", "3", "3", "read-json.txt"} << "read-json.txt"
            << 0;
        QTest::newRow("write-block from a relative file")
            << QStringList{"write-block", "1", "3", "own.txt"} << QString() << 0;
        QTest::newRow("write-block from a relative file, json")
            << QStringList{"write-block", "1", "93", "own.txt", "--json"} << QString() << 0;
        QTest::newRow("write-block from a missing file")
            << QStringList{"write-block", "1", "93", "missing.txt"} << QString() << 1;
        QTest::newRow("refused before sending: an empty range")
            << QStringList{"--first", "4", "source", "all"} << QString() << 1;
        QTest::newRow("refused before sending: an empty range, json")
            << QStringList{"--first", "4", "--json", "key", "all", "enter"} << QString() << 1;
        QTest::newRow("refused before sending: no directory")
            << QStringList{"compare", "no-such-set"} << QString() << 1;
        QTest::newRow("fast setup")
            << QStringList{"--last", "1", "fast-setup", "3.1"} << QString() << 0;
        QTest::newRow("compare, json")
            << QStringList{"--last", "1", "compare", "3.1", "--json"} << QString() << 0;
    }
    void aForwardedRequestGivesWhatADirectRunGives()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, written);
        QFETCH(int, status);
        // The direct run keeps its day's log and run journal apart: a block program's run journal
        // is the desk's, and a program starting while the owner's block program runs would take
        // its journal for one left by a run cut short.
        QProcess direct;
        direct.setWorkingDirectory(directWork.path());
        QProcessEnvironment environment = ProgramEnvironment();
        environment.insert("XDG_DATA_HOME", directData.path());
        direct.setProcessEnvironment(environment);
        direct.start(QStringLiteral(QUORVANECTL_PROGRAM), arguments);
        QProcess forwarded;
        forwarded.setWorkingDirectory(servedWork.path());
        StartCtl(forwarded, QStringList{"--port", "2"} + arguments);
        QVERIFY(forwarded.waitForStarted());
        const qint64 forwardedId = forwarded.processId();
        const CtlRun own = FinishCtl(direct, BlockProgramTimeoutMs);
        const CtlRun through = FinishCtl(forwarded, BlockProgramTimeoutMs);

        QVERIFY2(own.status == status, qPrintable(own.err + own.out));
        QCOMPARE(through.status, own.status);
        QCOMPARE(Comparable(through.out), Comparable(own.out));
        QCOMPARE(Comparable(through.err), Comparable(own.err));
        if (!written.isEmpty()) {
            QCOMPARE(FileText(servedWork.filePath(written)),
                     FileText(directWork.filePath(written)));
            QVERIFY(QFile::exists(directWork.filePath(written)));
        }
        // The owner ran what was sent, marked as the program's in its day's log.
        if (status == 0) {
            const QString marked = QStringLiteral("[quorvanectl %1] ").arg(forwardedId);
            QTRY_VERIFY2_WITH_TIMEOUT(DiskLog().contains(marked.toUtf8()),
                                      DiskLog().right(2000).constData(), 5000);
        }
    }
};

QTEST_GUILESS_MAIN(TestE2eOwner)
#include "test_e2e_owner.moc"
