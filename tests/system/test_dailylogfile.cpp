// Log lines on disk: one file per day, lines with their time to the millisecond, written in
// batches, old files removed, and a file that cannot be written reported once.

#include "DailyLogFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// A fixed day, so that file names and line texts can be written out in full, and the base for the
// age limit: 30 days before it is 2026-11-16.
const QDate Day(2026, 12, 16);

QDateTime At(const QDate& day, const QTime& time)
{
    return QDateTime(day, time);
}

// A file that cannot be opened gives an empty list, so the comparison in the test fails instead of
// the helper. Text mode turns CR LF into LF, so the same expected lines serve on Windows. The
// split skips empty parts, as the last line's end would otherwise count as one more line.
QStringList FileLines(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TestDailyLogFile : public QObject
{
    Q_OBJECT

private slots:
    void standardDirectoryFollowsTheDataHome()
    {
#ifdef Q_OS_WIN
        QSKIP("XDG_DATA_HOME is the data home of Unix systems");
#endif
        QTemporaryDir dataHome;
        QVERIFY(dataHome.isValid());
        const QByteArray before = qgetenv("XDG_DATA_HOME");
        // The variable must be set before the directory is asked for, and is put back before the
        // comparison, since a failing QCOMPARE leaves the function at once and the later tests
        // would inherit the temporary value.
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
        const QString directory = TDailyLogFile::StandardDirectory();
        qputenv("XDG_DATA_HOME", before);
        QCOMPARE(directory, dataHome.filePath("Sandvale/Quorvane/logs"));
    }

    void linesWaitForTheFlushAndKeepTheirOrder()
    {
        QTemporaryDir dir;
        // The folder "logs" does not exist yet, so the flush has to make it.
        TDailyLogFile log(dir.filePath("logs"));
        log.Append(At(Day, QTime(9, 5, 7, 42)), "ADD: 02 01");
        log.Append(At(Day, QTime(9, 5, 7, 43)), "> 02 01 ü");
        QVERIFY(log.HasUnflushedLines());
        // No event loop runs between the two appends and this check, so nothing but Append itself
        // could have made the file.
        QVERIFY(!QFile::exists(log.FileName(Day)));

        log.Flush();
        QVERIFY(!log.HasUnflushedLines());
        QCOMPARE(log.FileName(Day), dir.filePath("logs/quorvane-2026-12-16.log"));
        // Milliseconds are padded to three digits: 42 becomes ".042". The "ü" shows that the file
        // is UTF-8, as FileLines decodes it that way.
        QCOMPARE(FileLines(log.FileName(Day)), QStringList({"2026-12-16 09:05:07.042 ADD: 02 01",
                                                            "2026-12-16 09:05:07.043 > 02 01 ü"}));

        // A later run of the program appends to the day's file.
        log.Append(At(Day, QTime(23, 0)), "< ACK");
        log.Flush();
        // Three lines mean that the second flush added to the file; one that wrote it anew would
        // leave a single line.
        QCOMPARE(FileLines(log.FileName(Day)).size(), 3);
    }

    void theFlushTimerWritesOnItsOwn()
    {
        QTemporaryDir dir;
        TDailyLogFile log(dir.path());
        // Append without a time stamps the line itself, so the line is looked for in the file of
        // the current date.
        log.Append("< ACK");
        // Flush is not called here: the waiting macro runs the event loop, which lets the log
        // write by itself within 5 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!log.HasUnflushedLines(), 5000);
        QCOMPARE(FileLines(log.FileName(QDate::currentDate())).size(), 1);
    }

    void closingWritesWhatIsLeft()
    {
        QTemporaryDir dir;
        QString name;
        {
            // The end of this block destroys the log with a line still unflushed. The file name is
            // taken out beforehand, as the log is gone when the file is read.
            TDailyLogFile log(dir.path());
            log.Append(At(Day, QTime(12, 0)), "TIMEOUT (answers):1");
            name = log.FileName(Day);
        }
        QCOMPARE(FileLines(name), QStringList{"2026-12-16 12:00:00.000 TIMEOUT (answers):1"});
    }

    void aNewDayStartsANewFile()
    {
        QTemporaryDir dir;
        TDailyLogFile log(dir.path());
        log.Append(At(Day, QTime(23, 59, 59, 999)), "last of the day");
        log.Append(At(Day.addDays(1), QTime(0, 0)), "first of the next");
        log.Flush();
        QCOMPARE(FileLines(log.FileName(Day)),
                 QStringList{"2026-12-16 23:59:59.999 last of the day"});
        QCOMPARE(FileLines(log.FileName(Day.addDays(1))),
                 QStringList{"2026-12-17 00:00:00.000 first of the next"});
    }

    void oldFilesAreRemoved_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("kept");
        QTest::newRow("today") << "quorvane-2026-12-16.log" << true;
        // The limit lies between this row and the next: 30 days before Day is still kept, 31 days
        // is not.
        QTest::newRow("30 days back") << "quorvane-2026-11-16.log" << true;
        QTest::newRow("31 days back") << "quorvane-2026-11-15.log" << false;
        QTest::newRow("a year back") << "quorvane-2025-12-16.log" << false;
        QTest::newRow("not a log file") << "notes-2020-01-01.txt" << true;
        QTest::newRow("no date in the name") << "quorvane-old.log" << true;
        // Month 13 gives no valid date, so the file counts as one without a date and stays.
        QTest::newRow("no such date") << "quorvane-2020-13-45.log" << true;
    }

    void oldFilesAreRemoved()
    {
        QFETCH(QString, file);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        QFile made(dir.filePath(file));
        // The file is made just now, so its age can only come from the date in its name, not from
        // its time of change.
        QVERIFY(made.open(QIODevice::WriteOnly));
        made.close();
        TDailyLogFile(dir.path()).RemoveOldFiles(Day);
        QCOMPARE(QFile::exists(dir.filePath(file)), kept);
    }

    void aFileThatCannotBeWrittenIsReportedOnce()
    {
        QTemporaryDir dir;
        // The log folder's place is taken by a file.
        QFile blocker(dir.filePath("logs"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        TDailyLogFile log(dir.filePath("logs"));
        QSignalSpy failures(&log, &TDailyLogFile::WriteFailed);
        // The lines are stamped 10:00, 10:01 and 10:02, further apart than the retry pause, so the
        // later rounds may try the file again and must still stay silent.
        for (int round = 0; round < 3; ++round) {
            log.Append(At(Day, QTime(10, round)), "line");
            log.Flush();
        }
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().at(0).toString(), log.FileName(Day));
        QVERIFY(!failures.first().at(1).toString().isEmpty());
        // Lines that could not be written are dropped, not held for a later flush; otherwise they
        // would pile up while the folder is blocked.
        QVERIFY(!log.HasUnflushedLines());
    }

    // After a failed write the lines of the next pause are dropped; the first line after it tries
    // the file again, and once the file can be written it is used again, with a count of the lines
    // lost meanwhile. A try that fails again is not reported again.
    void aFileThatCannotBeWrittenIsTriedAgainAfterAPause()
    {
        QTemporaryDir dir;
        const QString blocker = WriteFile(dir.filePath("logs"), {}); // in the folder's place
        TDailyLogFile log(dir.filePath("logs"));
        QSignalSpy failures(&log, &TDailyLogFile::WriteFailed);
        QSignalSpy resumed(&log, &TDailyLogFile::WriteResumed);
        const QTime start(10, 0);
        // The pause is measured by the times of the lines, so the test moves through it by
        // stamping them and never has to wait.
        const auto after = [&](int ms) { return At(Day, start.addMSecs(ms)); };

        log.Append(after(0), "fails");
        log.Flush();
        QCOMPARE(failures.size(), 1);
        log.Append(after(TDailyLogFile::RetryPauseMs), "tried again, fails again");
        log.Flush();
        QCOMPARE(failures.size(), 1);

        QVERIFY(QFile::remove(blocker));
        // The path is free now, yet this line is lost: the failed try 1 ms earlier began a new
        // pause. Counted from the first failure, the pause would already be over.
        log.Append(after(TDailyLogFile::RetryPauseMs + 1), "within the pause");
        log.Flush();
        QVERIFY(resumed.isEmpty());
        // Exactly one pause after the last failed try is late enough for a new one.
        log.Append(after(2 * TDailyLogFile::RetryPauseMs), "written");
        log.Append(after(2 * TDailyLogFile::RetryPauseMs + 1), "written too");
        log.Flush();
        QCOMPARE(resumed.size(), 1);
        // The three lost lines are "fails", "tried again, fails again" and "within the pause".
        QCOMPARE(resumed.first().at(0).toInt(), 3);
        // The time 10:00:20.000 is two pauses after the start, so this also fixes RetryPauseMs at
        // 10000.
        QCOMPARE(FileLines(log.FileName(Day)),
                 QStringList(
                     {"2026-12-16 10:00:20.000 written", "2026-12-16 10:00:20.001 written too"}));
        QCOMPARE(failures.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDailyLogFile)
#include "test_dailylogfile.moc"
