#pragma once

// Log lines kept on disk: every line goes, with its local time to the millisecond, into the file
// of its day, "quorvane-YYYY-MM-DD.log" in one directory. Lines are collected in memory and
// written together at most once per FlushIntervalMs, and only while some wait, so that logging
// never holds up the caller; closing writes what is left. A file that cannot be written is
// reported once (WriteFailed); the lines of the next RetryPauseMs are dropped, and the first line
// after that pause tries the file again, until it can be written (WriteResumed).

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QString>

class QTimer;

class TDailyLogFile : public QObject
{
    Q_OBJECT
public:
    static constexpr int FlushIntervalMs = 50;
    // After a failed write, lines timed less than this later are dropped without a try.
    static constexpr int RetryPauseMs = 10000;
    // Files of days further back than this are removed by RemoveOldFiles.
    static constexpr int KeepDays = 30;

    explicit TDailyLogFile(const QString& directory, QObject* parent = nullptr);
    ~TDailyLogFile() override;

    // The platform's place for the program's logs: on Linux ~/.local/share/Sandvale/Quorvane/logs.
    static QString StandardDirectory();

    QString Directory() const { return Dir; }
    QString FileName(const QDate& day) const;

    void Append(const QString& line);
    void Append(const QDateTime& time, const QString& line);
    // Writes the lines collected so far.
    void Flush();
    bool HasUnflushedLines() const { return !Pending.isEmpty(); }
    // Removes the log files of days more than KeepDays before today; other files stay.
    void RemoveOldFiles(const QDate& today);

signals:
    // The file at the given name could not be written, for the reason given; raised once until
    // the file can be written again.
    void WriteFailed(const QString& fileName, const QString& reason);
    // Lines are written again after a failure; lostLines were dropped meanwhile.
    void WriteResumed(int lostLines);

private:
    void Fail(const QString& reason);

    QString Dir;
    QByteArray Pending; // lines of PendingDay not yet written
    int PendingLines = 0;
    QDate PendingDay;
    QDateTime LastLineTime; // of the last line appended
    QFile File;
    QTimer* FlushTimer = nullptr;
    bool Failed = false;
    QDateTime RetryAt; // while Failed: the time from which a line tries the file again
    int LostLines = 0; // while Failed: the lines dropped
};
