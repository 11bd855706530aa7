// One program per settings store: the lock of a running program keeps a second one out, a lock
// left by a program that ended, however it ended, does not. The program kept out learns which
// program holds the lock, and only while it is held.

#include "InstanceLock.h"

#include <cstdio>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// The variable that makes this program the holder of the named store's lock (see main()).
constexpr char HoldLockVariable[] = "QUORVANE_TEST_HOLD_LOCK";

} // namespace

class TestInstanceLock : public QObject
{
    Q_OBJECT
    QTemporaryDir runtimeDir;

private slots:
    void initTestCase()
    {
        QVERIFY(runtimeDir.isValid());
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    }

    void theLockIsOutOfTheProfile()
    {
        const QString name = TInstanceLock::LockName("/home/op/.config/Sandvale/Quorvane.conf");
#ifdef Q_OS_WIN
        // A mutex, no file at all.
        QVERIFY2(name.startsWith("Global\\quorvane-"), qPrintable(name));
#else
        QVERIFY2(name.startsWith(runtimeDir.path() + "/quorvane-"), qPrintable(name));
        QVERIFY(name.endsWith(".lock"));
#endif
    }

    void oneProgramPerSettingsStore()
    {
        TInstanceLock first("/a/Quorvane.conf");
        QVERIFY(first.TryLock());
        TInstanceLock second("/a/Quorvane.conf");
        QVERIFY(!second.TryLock());
        // Another settings store is another installation.
        TInstanceLock other("/b/Quorvane.conf");
        QVERIFY(other.TryLock());
    }

    void theLockEndsWithItsProgram()
    {
        {
            TInstanceLock first("/c/Quorvane.conf");
            QVERIFY(first.TryLock());
        }
        TInstanceLock next("/c/Quorvane.conf");
        QVERIFY(next.TryLock());
    }

    void aKilledProgramsLockDoesNotCount()
    {
        // Another program holds the lock until it is ended by force, as End task does.
        QProcess holder;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(HoldLockVariable, "/d/Quorvane.conf");
        holder.setProcessEnvironment(environment);
        holder.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(holder.waitForReadyRead(60000));
        QCOMPARE(holder.readAllStandardOutput().trimmed(), QByteArray("held"));
        TInstanceLock next("/d/Quorvane.conf");
        QVERIFY(!next.TryLock());

        holder.kill();
        QVERIFY(holder.waitForFinished(60000));
        QVERIFY(next.TryLock());
    }

    // The program kept out learns the holder's name and process id; once the holder has ended, no
    // holder is told, though an ended holder's text may stay behind.
    void theHolderIsNamedWhileItHoldsTheLock()
    {
        QProcess holder;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(HoldLockVariable, "/f/Quorvane.conf");
        holder.setProcessEnvironment(environment);
        holder.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(holder.waitForReadyRead(60000));
        QCOMPARE(holder.readAllStandardOutput().trimmed(), QByteArray("held"));

        TInstanceLock next("/f/Quorvane.conf");
        QVERIFY(!next.TryLock());
        const std::optional<TLockHolder> named = next.Holder();
        QVERIFY(named);
        QCOMPARE(named->Program, QStringLiteral("test_instancelock"));
        QCOMPARE(named->ProcessId, holder.processId());

        holder.kill();
        QVERIFY(holder.waitForFinished(60000));
        QVERIFY(!next.Holder());
        // The next holder names itself in place of the one that ended.
        QVERIFY(next.TryLock());
        TInstanceLock third("/f/Quorvane.conf");
        QVERIFY(!third.TryLock());
        QVERIFY(third.Holder());
        QCOMPARE(third.Holder()->ProcessId, QCoreApplication::applicationPid());
    }

    void holderText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("program"); // empty: no holder
        QTest::addColumn<qint64>("processId");
        QTest::newRow("a program") << QByteArray("quorvanectl 1234\n") << "quorvanectl" << 1234ll;
        QTest::newRow("a name with a blank") << QByteArray("my desk 42\n") << "my desk" << 42ll;
        QTest::newRow("no line end") << QByteArray("quorvane 7") << "quorvane" << 7ll;
        QTest::newRow("an older program's lines")
            << QByteArray("4321\nquorvane\nhost\n") << "" << 0ll;
        QTest::newRow("no process id") << QByteArray("quorvane \n") << "" << 0ll;
        QTest::newRow("process id 0") << QByteArray("quorvane 0\n") << "" << 0ll;
        QTest::newRow("empty") << QByteArray() << "" << 0ll;
    }
    void holderText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, program);
        QFETCH(qint64, processId);
        const std::optional<TLockHolder> holder = TInstanceLock::HolderFromText(text);
        QCOMPARE(bool(holder), !program.isEmpty());
        if (!holder)
            return;
        QCOMPARE(holder->Program, program);
        QCOMPARE(holder->ProcessId, processId);
        // And back.
        QCOMPARE(TInstanceLock::HolderFromText(TInstanceLock::HolderText(*holder))->Program,
                 program);
    }

#ifndef Q_OS_WIN
    void aLockFileNamingARunningProcessDoesNotCount()
    {
        // A killed program's lock file whose process id now belongs to a running program of the
        // same name: only a held lock keeps the next program out.
        QFile file(TInstanceLock::LockName("/e/Quorvane.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                   QCoreApplication::applicationName().toUtf8() + '\n' +
                   QSysInfo::machineHostName().toUtf8() + '\n');
        file.close();

        TInstanceLock next("/e/Quorvane.conf");
        QVERIFY(next.TryLock());
    }
#endif
};

int main(int argc, char* argv[])
{
    // The holder names itself after the application's program file.
    QCoreApplication application(argc, argv);
    // Started by aKilledProgramsLockDoesNotCount and theHolderIsNamedWhileItHoldsTheLock: takes
    // the lock, says so and runs until killed (or until its standard input closes, should the
    // test end first).
    if (const QByteArray store = qgetenv(HoldLockVariable); !store.isEmpty()) {
        TInstanceLock lock(QString::fromUtf8(store));
        std::puts(lock.TryLock() ? "held" : "refused");
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
        return 0;
    }
    TestInstanceLock test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_instancelock.moc"
