// One program per settings store: the lock of a running program keeps a second one out, a lock
// left by a program that ended, however it ended, does not.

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
    // Started by aKilledProgramsLockDoesNotCount: takes the lock, says so and runs until killed
    // (or until its standard input closes, should the test end first).
    if (const QByteArray store = qgetenv(HoldLockVariable); !store.isEmpty()) {
        TInstanceLock lock(QString::fromUtf8(store));
        std::puts(lock.TryLock() ? "held" : "refused");
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
        return 0;
    }
    QCoreApplication application(argc, argv);
    TestInstanceLock test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_instancelock.moc"
