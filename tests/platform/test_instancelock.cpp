// One program per settings store: the lock of a running program keeps a second one out, a lock
// left by a program that ended does not.

#include "InstanceLock.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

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

    void theLockLivesInTheRuntimeDirectory()
    {
        const QString name = TInstanceLock::LockFileName("/home/op/.config/Sandvale/Quorvane.conf");
        QVERIFY2(name.startsWith(runtimeDir.path() + "/quorvane-"), qPrintable(name));
        QVERIFY(name.endsWith(".lock"));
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

    void aLockLeftByACrashDoesNotCount()
    {
        // A program that takes the lock and ends without giving it back.
        const pid_t child = fork();
        if (child == 0) {
            TInstanceLock crashed("/d/Quorvane.conf");
            _exit(crashed.TryLock() ? 0 : 1);
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY(QFile::exists(TInstanceLock::LockFileName("/d/Quorvane.conf")));

        TInstanceLock next("/d/Quorvane.conf");
        QVERIFY(next.TryLock());
    }
};

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "test_instancelock.moc"
