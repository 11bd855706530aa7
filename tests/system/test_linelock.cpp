// One program per line: a program that holds a line keeps every other lock of it out, its own
// process's included, and is named to the one kept out; two lines are held at once; every program
// of the user finds the lock whatever its environment; a killed holder does not count; a lock
// that cannot be taken for another reason than a holder says that reason.

#include "LineLock.h"

#include <cstdio>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

// The variable that makes this program try the named line's lock (see main()).
constexpr char TryLineVariable[] = "QUORVANE_TEST_TRY_LINE";

// A line of this test run alone: tests of other runs may use the place at the same time.
QString TestLine(const QString& name)
{
    return QStringLiteral("tcp://%1-%2:4001").arg(name).arg(QCoreApplication::applicationPid());
}

} // namespace

class TestLineLock : public QObject
{
    Q_OBJECT
    QTemporaryDir runtimeDir;
    QTemporaryDir otherTemporaryDir;
    QStringList linesUsed;

    QString Line(const QString& name)
    {
        linesUsed << TestLine(name);
        return linesUsed.constLast();
    }

    // This test program, started to try the lock of line in environment: says "taken" and
    // holds it until its standard input closes, or says "held <process id>" or "failed <why>".
    static void StartTrying(QProcess& program, const QString& line,
                            QProcessEnvironment environment)
    {
        environment.insert(TryLineVariable, line);
        program.setProcessEnvironment(environment);
        program.start(QCoreApplication::applicationFilePath(), QStringList());
    }
    static QByteArray Answer(QProcess& program)
    {
        if (!program.waitForReadyRead(60000))
            return QByteArray("no answer: ") + program.readAllStandardError();
        return program.readAllStandardOutput().trimmed();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(runtimeDir.isValid());
        QVERIFY(otherTemporaryDir.isValid());
        // The login's own places, which the lock must not depend on.
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
        QVERIFY2(TLineLock::Place().Problem.isEmpty(), qPrintable(TLineLock::Place().Problem));
    }

    void cleanupTestCase()
    {
#ifndef Q_OS_WIN
        for (const QString& line : std::as_const(linesUsed))
            QFile::remove(QDir(TLineLock::Place().Directory)
                              .filePath(TLineLock::Key(line) + QStringLiteral(".lock")));
#endif
    }

    void thePlaceIsTheUsersOwn()
    {
        const TLineLockPlace place = TLineLock::Place();
#ifdef Q_OS_WIN
        QCOMPARE(place.Directory, QString());
        QVERIFY2(TLineLock::SocketName("COM3").startsWith("quorvane-"),
                 qPrintable(TLineLock::SocketName("COM3")));
#else
        QCOMPARE(place.Directory, QStringLiteral("/tmp/quorvane-%1").arg(::geteuid()));
        QCOMPARE(QFileInfo(place.Directory).permissions() & ~QFile::ReadUser & ~QFile::WriteUser &
                     ~QFile::ExeUser & ~QFile::ReadOwner & ~QFile::WriteOwner & ~QFile::ExeOwner,
                 QFile::Permissions());
        QCOMPARE(TLineLock::SocketName("/dev/ttyUSB0"),
                 place.Directory + '/' + TLineLock::Key("/dev/ttyUSB0") + ".sock");
        // A local socket's path has room for 107 bytes.
        QVERIFY(TLineLock::SocketName("/dev/ttyUSB0").toUtf8().size() < 100);
#endif
        QVERIFY(QRegularExpression("^line-[0-9a-f]{16}$")
                    .match(TLineLock::Key("/dev/ttyUSB0"))
                    .hasMatch());
        QVERIFY(TLineLock::Key("/dev/ttyUSB0") != TLineLock::Key("/dev/ttyUSB1"));
        QVERIFY(TLineLock::SocketName("/dev/ttyUSB0") != TLineLock::SocketName("/dev/ttyUSB1"));
    }

    void oneProgramPerLine()
    {
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        TLineLock first(Line("one"));
        QCOMPARE(first.TryLock(), TLineLock::TTry::Taken);
        QCOMPARE(first.TryLock(), TLineLock::TTry::Taken);
        // A second lock of the same process is kept out too, and told who holds the line.
        TLineLock second(Line("one"));
        QCOMPARE(second.TryLock(), TLineLock::TTry::Held);
        QCOMPARE(second.Problem(), QString());
        const std::optional<TLockHolder> holder = second.Holder();
        QVERIFY(holder);
        QCOMPARE(holder->Program, QStringLiteral("test_linelock"));
        QCOMPARE(holder->ProcessId, QCoreApplication::applicationPid());
        QCOMPARE(holder->Line, Line("one"));
        QVERIFY(holder->Since >= before && holder->Since <= QDateTime::currentDateTimeUtc());
        QVERIFY(!holder->Serves);
        // Another line is used at the same time.
        TLineLock other(Line("two"));
        QCOMPARE(other.TryLock(), TLineLock::TTry::Taken);
        QCOMPARE(TLineLock(Line("two")).TryLock(), TLineLock::TTry::Held);
    }

    void theLockEndsWithItsHolder()
    {
        {
            TLineLock first(Line("three"));
            QCOMPARE(first.TryLock(), TLineLock::TTry::Taken);
        }
        TLineLock next(Line("three"));
        QVERIFY(!next.Holder());
        QCOMPARE(next.TryLock(), TLineLock::TTry::Taken);
    }

    void theHolderTellsWhetherItServes()
    {
        TLineLock owner(Line("served"));
        owner.SetServes(true); // not held yet: tells nothing
        QCOMPARE(owner.TryLock(), TLineLock::TTry::Taken);
        TLineLock client(Line("served"));
        QVERIFY(!client.Holder()->Serves);
        owner.SetServes(true);
        QVERIFY(client.Holder()->Serves);
        QCOMPARE(client.Holder()->Line, Line("served"));
        owner.SetServes(false);
        QVERIFY(!client.Holder()->Serves);
        QCOMPARE(client.Holder()->ProcessId, QCoreApplication::applicationPid());
    }

    // Another program of the user, started by a login, a cron job or a service: it finds the
    // lock that this one holds, and this one finds its lock, named, until it is killed.
    void everyEnvironmentFindsTheLock_data()
    {
        QTest::addColumn<QProcessEnvironment>("environment");
        QProcessEnvironment login = QProcessEnvironment::systemEnvironment();
        QTest::newRow("a login's") << login;
        // As cron starts a job: no runtime directory, and another temporary directory.
        QProcessEnvironment cron = login;
        cron.remove("XDG_RUNTIME_DIR");
        cron.insert("TMPDIR", otherTemporaryDir.path());
        cron.insert("TEMP", otherTemporaryDir.path());
        cron.insert("TMP", otherTemporaryDir.path());
        QTest::newRow("a cron job's") << cron;
        QProcessEnvironment service;
        if (login.contains("SystemRoot")) // Windows needs it to start a program at all
            service.insert("SystemRoot", login.value("SystemRoot"));
        if (login.contains("LD_LIBRARY_PATH"))
            service.insert("LD_LIBRARY_PATH", login.value("LD_LIBRARY_PATH"));
        QTest::newRow("a service's, nearly empty") << service;
    }
    void everyEnvironmentFindsTheLock()
    {
        QFETCH(QProcessEnvironment, environment);
        const QString line = Line(QStringLiteral("env-%1").arg(QTest::currentDataTag()));

        // This program holds the line: the other is kept out.
        {
            TLineLock held(line);
            QCOMPARE(held.TryLock(), TLineLock::TTry::Taken);
            QProcess other;
            StartTrying(other, line, environment);
            QCOMPARE(Answer(other),
                     "held " + QByteArray::number(QCoreApplication::applicationPid()));
            QVERIFY(other.waitForFinished(60000));
        }

        // The other holds it: this one is kept out and told who holds it, until it is killed.
        QProcess other;
        StartTrying(other, line, environment);
        QCOMPARE(Answer(other), QByteArray("taken"));
        TLineLock next(line);
        QCOMPARE(next.TryLock(), TLineLock::TTry::Held);
        const std::optional<TLockHolder> holder = next.Holder();
        QVERIFY(holder);
        QCOMPARE(holder->ProcessId, other.processId());
        QCOMPARE(holder->Program, QStringLiteral("test_linelock"));
        QCOMPARE(holder->Line, line);

        other.kill();
        QVERIFY(other.waitForFinished(60000));
        QVERIFY(!next.Holder());
        QCOMPARE(next.TryLock(), TLineLock::TTry::Taken);
    }

    void aLineHoldersText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QDateTime>("since");
        QTest::addColumn<bool>("serves");
        const QDateTime since(QDate(2027, 1, 3), QTime(2, 44, 10, 250), Qt::UTC);
        QTest::newRow("a line's holder")
            << QByteArray("quorvanectl 1234\nline /dev/ttyUSB0\nsince 2027-01-03T02:44:10.250Z\n")
            << "/dev/ttyUSB0" << since << false;
        QTest::newRow("one that serves")
            << QByteArray("quorvane 7\nline COM3\nsince 2027-01-03T02:44:10.250Z\nserves\n")
            << "COM3" << since << true;
        QTest::newRow("a settings store's holder")
            << QByteArray("quorvane 7\n") << "" << QDateTime() << false;
        QTest::newRow("an unreadable time")
            << QByteArray("quorvane 7\nline COM3\nsince yesterday\n") << "COM3" << QDateTime()
            << false;
    }
    void aLineHoldersText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, line);
        QFETCH(QDateTime, since);
        QFETCH(bool, serves);
        const std::optional<TLockHolder> holder = TInstanceLock::HolderFromText(text);
        QVERIFY(holder);
        QCOMPARE(holder->Line, line);
        QCOMPARE(holder->Since, since);
        QCOMPARE(holder->Serves, serves);
        if (since.isValid())
            QCOMPARE(TInstanceLock::HolderText(*holder), text);
    }

#ifndef Q_OS_WIN
    // A place that someone else could reach is never used, and says why.
    void aPlaceOthersCouldReachIsRefused_data()
    {
        QTest::addColumn<QString>("made"); // what stands in the place's name
        QTest::addColumn<QString>("problem");
        QTest::newRow("made now") << "nothing" << "";
        QTest::newRow("a symbolic link") << "link" << "is a symbolic link";
        QTest::newRow("a file") << "file" << "is not a directory";
        QTest::newRow("open to others") << "0755" << "is open to other users (mode 0755)";
        QTest::newRow("open to the group") << "0770" << "is open to other users (mode 0770)";
        QTest::newRow("another user's") << "nobody's" << "belongs to another user";
    }
    void aPlaceOthersCouldReachIsRefused()
    {
        QFETCH(QString, made);
        QFETCH(QString, problem);
        QTemporaryDir parent;
        QVERIFY(parent.isValid());
        const QString name = parent.filePath(QStringLiteral("quorvane-%1").arg(::geteuid()));
        const QByteArray path = QFile::encodeName(name);
        if (made == "link") {
            QVERIFY(QDir(parent.path()).mkdir("elsewhere"));
            QVERIFY(QFile::link(parent.filePath("elsewhere"), name));
        } else if (made == "file") {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (made == "0755" || made == "0770") {
            QVERIFY(QDir(parent.path()).mkdir(QFileInfo(name).fileName()));
            QCOMPARE(::chmod(path.constData(), made.toUInt(nullptr, 8)), 0);
        } else if (made == "nobody's") {
            if (::geteuid() != 0)
                QSKIP("only root can give a directory to another user");
            QVERIFY(QDir(parent.path()).mkdir(QFileInfo(name).fileName()));
            QCOMPARE(::chmod(path.constData(), 0700), 0);
            QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
        }

        const TLineLockPlace place = TLineLock::PlaceIn(parent.path());
        QCOMPARE(place.Directory, name);
        TLineLock lock(Line("place"), place);
        if (problem.isEmpty()) {
            QCOMPARE(place.Problem, QString());
            struct stat status {};
            QCOMPARE(::lstat(path.constData(), &status), 0);
            QCOMPARE(status.st_mode & 07777, 0700u);
            QCOMPARE(lock.TryLock(), TLineLock::TTry::Taken);
            return;
        }
        QCOMPARE(place.Problem, name + ' ' + problem);
        QCOMPARE(lock.TryLock(), TLineLock::TTry::Failed);
        QCOMPARE(lock.Problem(), place.Problem);
        QVERIFY(!lock.Holder());
        // Nothing was put there.
        QVERIFY(!QFileInfo::exists(parent.filePath("elsewhere/" + TLineLock::Key(Line("place")) +
                                                   ".lock")));
    }

    // A lock file that cannot be opened is no holder: the reason is told.
    void anUnusableLockFileSaysWhy_data()
    {
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("reason");
        // The system's reason, in the words of the system's language.
        const auto notOpened = [](int error) {
            return QStringLiteral("cannot be opened (%1)").arg(qt_error_string(error));
        };
        QTest::newRow("another user's (mode 000)") << "000" << notOpened(EACCES);
        QTest::newRow("a symbolic link") << "link" << notOpened(ELOOP);
        QTest::newRow("a directory") << "directory" << notOpened(EISDIR);
        QTest::newRow("a FIFO") << "fifo" << "is not a regular file";
    }
    void anUnusableLockFileSaysWhy()
    {
        QFETCH(QString, made);
        QFETCH(QString, reason);
        if (made == "000" && ::geteuid() == 0)
            QSKIP("root opens a file of mode 000 all the same");
        QTemporaryDir parent;
        QVERIFY(parent.isValid());
        const TLineLockPlace place = TLineLock::PlaceIn(parent.path());
        QVERIFY(place.Problem.isEmpty());
        const QString line = Line("file");
        const QString fileName =
            QDir(place.Directory).filePath(TLineLock::Key(line) + QStringLiteral(".lock"));
        const QByteArray path = QFile::encodeName(fileName);
        if (made == "000") {
            QFile file(fileName);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            QCOMPARE(::chmod(path.constData(), 0), 0);
        } else if (made == "link") {
            QVERIFY(QFile::link(parent.filePath("elsewhere"), fileName));
        } else if (made == "directory") {
            QVERIFY(QDir().mkdir(fileName));
        } else if (made == "fifo") {
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        }

        TLineLock lock(line, place);
        QCOMPARE(lock.TryLock(), TLineLock::TTry::Failed);
        QCOMPARE(lock.Problem(), QStringLiteral("the lock file %1 %2").arg(fileName, reason));
        QVERIFY(!lock.Holder());
        QVERIFY(!QFileInfo::exists(parent.filePath("elsewhere")));
    }
#endif
};

int main(int argc, char* argv[])
{
    // The holder names itself after the application's program file.
    QCoreApplication application(argc, argv);
    // Started by everyEnvironmentFindsTheLock: tries the line's lock and says how it went; holds
    // it until killed, or until its standard input closes should the test end first.
    if (const QByteArray line = qgetenv(TryLineVariable); !line.isEmpty()) {
        TLineLock lock(QString::fromUtf8(line));
        switch (lock.TryLock()) {
        case TLineLock::TTry::Taken:
            std::puts("taken");
            std::fflush(stdout);
            while (std::getchar() != EOF) {
            }
            return 0;
        case TLineLock::TTry::Held: {
            const std::optional<TLockHolder> holder = lock.Holder();
            std::printf("held %lld\n", holder ? static_cast<long long>(holder->ProcessId) : 0ll);
            return 0;
        }
        case TLineLock::TTry::Failed:
            std::printf("failed %s\n", qPrintable(lock.Problem()));
            return 0;
        }
    }
    TestLineLock test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_linelock.moc"
