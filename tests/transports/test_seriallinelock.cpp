// A serial line held open keeps out the other serial programs that respect the system's device
// locks: opening takes the lock file "LCK..<device>" in the lock directory, naming this process,
// a second opening of the device fails while it is there, and closing gives it back.

#include "PseudoTerminal.h"
#include "SerialLine.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace
{

// The device lock of path: its name without "/dev/", slashes made underscores, in the first
// lock directory that has it.
QString DeviceLockFile(const QString& path)
{
    QString name = path.startsWith(QStringLiteral("/dev/")) ? path.mid(5) : path;
    name.replace('/', '_');
    for (const QString& directory : {QStringLiteral("/var/lock"), QStringLiteral("/run/lock")}) {
        const QString file = QDir(directory).filePath(QStringLiteral("LCK..") + name);
        if (QFile::exists(file))
            return file;
    }
    return QString();
}

} // namespace

class TestSerialLineLock : public QObject
{
    Q_OBJECT

private slots:
    void anOpenLineKeepsOtherSerialProgramsOut()
    {
        PseudoTerminal line;
        QVERIFY(line.IsOpen());
        QVERIFY(DeviceLockFile(line.SlavePath()).isEmpty());

        QSerialPort held;
        QVERIFY2(OpenSerialLine(held, line.SlavePath()), qPrintable(held.errorString()));
        const QString lockFile = DeviceLockFile(line.SlavePath());
        QVERIFY2(!lockFile.isEmpty(), qPrintable(line.SlavePath()));
        QFile file(lockFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readLine().trimmed().toLongLong(), QCoreApplication::applicationPid());

        // Even for root, whom the terminal's own exclusive mode lets in.
        QSerialPort second;
        QVERIFY(!OpenSerialLine(second, line.SlavePath()));
        QCOMPARE(second.error(), QSerialPort::PermissionError);

        held.close();
        QVERIFY(DeviceLockFile(line.SlavePath()).isEmpty());
        QVERIFY2(OpenSerialLine(second, line.SlavePath()), qPrintable(second.errorString()));
    }
};

QTEST_GUILESS_MAIN(TestSerialLineLock)

#include "test_seriallinelock.moc"
