/*
 * Appended lines gather in Pending, which holds UTF-8 text of a single day. FlushTimer or a change
 * of day hands them to Flush, which opens that day's file if needed and writes them in one go.
 * After a failure Append just counts lines until RetryAt, and the next successful Flush reports
 * the count. The timer needs a running event loop; without one, lines wait for a change of day, a
 * direct Flush or the destructor.
 */
#include "DailyLogFile.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <utility>

namespace
{

const QString DayFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

TDailyLogFile::TDailyLogFile(const QString& directory, QObject* parent)
    : QObject(parent), Dir(directory), FlushTimer(new QTimer(this))
{
    FlushTimer->setSingleShot(true);
    FlushTimer->setInterval(FlushIntervalMs);
    connect(FlushTimer, &QTimer::timeout, this, &TDailyLogFile::Flush);
}

TDailyLogFile::~TDailyLogFile()
{
    Flush();
}

QString TDailyLogFile::StandardDirectory()
{
    // Named here rather than through the application's names, which a test program does not set.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Sandvale/Quorvane/logs");
}

QString TDailyLogFile::FileName(const QDate& day) const
{
    return QDir(Dir).filePath(QStringLiteral("quorvane-%1.log").arg(day.toString(DayFormat)));
}

void TDailyLogFile::Append(const QString& line)
{
    Append(QDateTime::currentDateTime(), line);
}

void TDailyLogFile::Append(const QDateTime& time, const QString& line)
{
    if (Failed && time < RetryAt) {
        ++LostLines;
        return;
    }
    LastLineTime = time;
    // A line of a new day starts the new day's file.
    if (time.date() != PendingDay) {
        // Comes before PendingDay changes, because Flush takes the file name from it.
        Flush();
        PendingDay = time.date();
    }
    Pending += (time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")) + line).toUtf8();
    Pending += '\n';
    ++PendingLines;
    // Later lines do not restart the timer, so a steady stream cannot put off the write.
    if (!FlushTimer->isActive())
        FlushTimer->start();
}

void TDailyLogFile::Flush()
{
    FlushTimer->stop();
    if (Pending.isEmpty())
        return;
    const QString name = FileName(PendingDay);
    // The file stays open between flushes; a new day, or the close in Fail, leads to a fresh open.
    if (File.fileName() != name || !File.isOpen()) {
        File.close();
        File.setFileName(name);
        if (!QDir().mkpath(Dir)) {
            Fail(QStringLiteral("the folder cannot be made"));
            return;
        }
        if (!File.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            Fail(File.errorString());
            return;
        }
    }
    if (File.write(Pending) != Pending.size() || !File.flush()) {
        Fail(File.errorString());
        return;
    }
    Pending.clear();
    PendingLines = 0;
    if (Failed) {
        Failed = false;
        // State and count are reset before the signal goes out, so a slot that appends a line
        // finds normal logging.
        emit WriteResumed(std::exchange(LostLines, 0));
    }
}

void TDailyLogFile::RemoveOldFiles(const QDate& today)
{
    static const QRegularExpression pattern(
        QStringLiteral("^quorvane-(\\d{4}-\\d{2}-\\d{2})\\.log$"));
    // A file exactly 30 days old stays; one 31 days old goes.
    const QDate oldestKept = today.addDays(-KeepDays);
    QDir directory(Dir);
    for (const QString& entry : directory.entryList(QDir::Files)) {
        const QRegularExpressionMatch match = pattern.match(entry);
        if (!match.hasMatch())
            continue;
        // The pattern also matches digits that form no date, such as month 13; the day is then
        // invalid and the file stays.
        const QDate day = QDate::fromString(match.captured(1), DayFormat);
        if (day.isValid() && day < oldestKept)
            directory.remove(entry);
    }
}

void TDailyLogFile::Fail(const QString& reason)
{
    LostLines += std::exchange(PendingLines, 0);
    Pending.clear();
    File.close();
    // Counted from the last line's time: after a line at 12:00:00.000, lines up to 12:00:09.999
    // are dropped and one at 12:00:10.000 is tried.
    RetryAt = LastLineTime.addMSecs(RetryPauseMs);
    if (std::exchange(Failed, true))
        return;
    emit WriteFailed(File.fileName(), reason);
}
