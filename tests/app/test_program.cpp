// The program itself: what it prints for --help and --version, a command line with a switch it
// does not know, an unattended compare over no projector, a settings file that is no regular file,
// and a second start on the same settings while one runs.

#include "InstanceLock.h"
#include "SettingsStore.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestProgram : public QObject
{
    Q_OBJECT
    QTemporaryDir configHome;
    QTemporaryDir runtimeDir;
    QTemporaryDir dataHome;

    // Runs the program with arguments to its end; false when it did not end within the bound.
    bool Run(const QStringList& arguments, QProcess& program)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", configHome.path());
        environment.insert("XDG_RUNTIME_DIR", runtimeDir.path());
        environment.insert("XDG_DATA_HOME", dataHome.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(QUORVANE_PROGRAM), arguments);
        if (program.waitForFinished(30000))
            return true;
        program.kill();
        program.waitForFinished();
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(configHome.isValid() && runtimeDir.isValid() && dataHome.isValid());
        // This test's own settings store is the program's.
        qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    }

    // Also beside Qt's own options, which the program's request follows or precedes.
    void help_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("alone") << QStringList{"--help"};
        QTest::newRow("after a Qt option") << QStringList{"-style", "Fusion", "--help"};
        QTest::newRow("before a Qt option") << QStringList{"--help", "-reverse"};
    }
    void help()
    {
        QFETCH(QStringList, arguments);
        QProcess program;
        QVERIFY(Run(arguments, program));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QString text = QString::fromLocal8Bit(program.readAllStandardOutput());
        for (const char* item : {"/V3", "/V2", "/C3", "/C2", "--view", "--version", "-platform"})
            QVERIFY2(text.contains(QLatin1String(item)), item);
        // A fast setup that fails waits for the operator; the help says so and where a script
        // that must not wait turns.
        QVERIFY2(text.contains("error box") && text.contains("quorvanectl fast-setup 3.1"),
                 qPrintable(text));
    }

    void version()
    {
        QProcess program;
        QVERIFY(Run({"--version"}, program));
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(program.readAllStandardOutput(), QByteArray("Quorvane 708 1.0.0.15\n"));
    }

    // A word that looks like a switch but is none of the program's, or two switches that start a
    // run: exit status 2 at once, and standard error says which switches there are. Qt's own
    // options are no such word.
    void aMistypedSwitchEndsWithStatusTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named"); // on standard error
        QTest::newRow("/V4") << QStringList{"/V4"} << "\"/V4\"";
        QTest::newRow("a dash instead of the slash") << QStringList{"-V3"} << "\"-V3\"";
        QTest::newRow("a long option of another program")
            << QStringList{"--verbose"} << "\"--verbose\"";
        QTest::newRow("a switch with a letter more") << QStringList{"/V3x"} << "\"/V3x\"";
        QTest::newRow("two runs") << QStringList{"/V3", "/c3"} << "/V3 /c3";
        QTest::newRow("a Qt option beside it") << QStringList{"-style", "Fusion", "/X"} << "\"/X\"";
    }
    void aMistypedSwitchEndsWithStatusTwo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        QProcess program;
        QVERIFY(Run(arguments, program));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 2);
        const QString error = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(error.contains(named), qPrintable(error));
        QVERIFY2(error.contains("/V3, /V2, /C3, /C2") && error.contains("--help"),
                 qPrintable(error));
        QVERIFY(program.readAllStandardOutput().isEmpty());
        QVERIFY(!QFile::exists(OpenSettingsStore()->fileName()));
    }

    // An unattended compare has no operator to wait for: over a range without projectors it ends
    // at once with exit status 1 and its closing line, whatever Qt options come with the switch.
    void anUnattendedCompareOverNoProjectorEnds_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("the switch alone") << QStringList{"/C3"};
        QTest::newRow("Qt options before it") << QStringList{"-style", "Fusion", "/c3"};
        QTest::newRow("a Qt option after it") << QStringList{"/C3", "-reverse"};
    }
    void anUnattendedCompareOverNoProjectorEnds()
    {
        QFETCH(QStringList, arguments);
        const QString settingsFile = OpenSettingsStore()->fileName();
        {
            QSettings settings(settingsFile, QSettings::IniFormat);
            settings.setValue("FirstProjector", 3);
            settings.setValue("LastProjector", 2);
            settings.setValue("BlockDirVersion3", "/srv/blocks/3.1");
        }
        QProcess program;
        const bool ended = Run(arguments, program);
        QFile::remove(settingsFile);
        QDir(dataHome.filePath("Sandvale")).removeRecursively(); // its logs
        QVERIFY(ended);
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()),
                 "quorvane: compare with set 3.1 did not start: No projector in the range 3 to 2: "
                 "nothing was read or written.\n");
    }

    // A view that does not exist ends the start before any window, with exit status 2.
    void unknownView_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        QTest::newRow("separate name") << QStringList{"--view", "dim"} << "dim";
        QTest::newRow("joined name") << QStringList{"--view=sepia"} << "sepia";
        QTest::newRow("no name") << QStringList{"/V3", "--view"} << "";
    }
    void unknownView()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        QProcess program;
        QVERIFY(Run(arguments, program));
        QCOMPARE(program.exitCode(), 2);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()),
                 QStringLiteral("quorvane: there is no view \"%1\"; the views are normal, dark, "
                                "night\n")
                     .arg(named));
        QVERIFY(!QFile::exists(OpenSettingsStore()->fileName()));
    }

    // The view stands beside a switch: the switch still starts its unattended run (here it meets
    // the running program's lock and says so).
    void viewBesideASwitch()
    {
        TInstanceLock running(OpenSettingsStore()->fileName());
        QVERIFY(running.TryLock());
        QProcess program;
        QVERIFY(Run({"--view", "night", "/V3"}, program));
        QCOMPARE(program.exitCode(), 1);
        QVERIFY(
            program.readAllStandardError().contains("quorvane: Quorvane is already running.\n"));
    }

    // A settings file that is no regular file is not read, for QSettings would wait on a FIFO
    // for good: the start ends at once with exit status 1 and says why, here on standard error
    // for an unattended start.
    void aSettingsFileThatIsNoRegularFileEnds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a directory") << "directory";
    }
    void aSettingsFileThatIsNoRegularFileEnds()
    {
        QFETCH(QString, kind);
        const QString settingsFile = OpenSettingsStore()->fileName();
        QVERIFY(QDir().mkpath(QFileInfo(settingsFile).path()));
        QVERIFY(kind == "fifo" ? MakeFifo(settingsFile) : QDir().mkdir(settingsFile));
        const auto remove = qScopeGuard([&] {
            QFile::remove(settingsFile);
            QDir().rmdir(settingsFile);
        });

        QProcess program;
        QVERIFY(Run({"/V3"}, program));
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()),
                 "quorvane: The settings file \"" + settingsFile +
                     "\" is not a regular file: Quorvane does not read it and does not start.\n");
        QVERIFY(!QFile::exists(dataHome.filePath("Sandvale")));
    }

    void aSecondStartOnTheSameSettingsEnds_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("fast setup") << "/V3";
        QTest::newRow("compare run, lower case") << "/c2";
    }

    void aSecondStartOnTheSameSettingsEnds()
    {
        QFETCH(QString, argument);
        // The running program's lock.
        TInstanceLock running(OpenSettingsStore()->fileName());
        QVERIFY(running.TryLock());

        QProcess program;
        QVERIFY(Run({argument}, program));
        QCOMPARE(program.exitCode(), 1);
        QVERIFY(
            program.readAllStandardError().contains("quorvane: Quorvane is already running.\n"));
        // Neither the settings nor the logs were touched.
        QVERIFY(!QFile::exists(OpenSettingsStore()->fileName()));
        QVERIFY(!QFile::exists(dataHome.filePath("Sandvale")));
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "test_program.moc"
