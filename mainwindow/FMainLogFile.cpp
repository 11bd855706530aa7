// Logs on disk: every line of the traffic log (its noise summed up, LineLogDigest.h) and of the
// block program logs also goes, with its time, into the day's log file, and "Help", "Open log
// folder" shows the folder.

#include "FMain.h"
#include "Line.h"

#include "DailyLogFile.h"
#include "LineLogDigest.h"

#include <QAction>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <utility>

void TFormMain::CreateLogFile()
{
    if (Options.logDirectory.isEmpty()) {
        OpenLogFolder1->setEnabled(false);
        return;
    }
    LogFile = new TDailyLogFile(Options.logDirectory, this);
    LogFile->RemoveOldFiles(QDate::currentDate());
    LinkLog = new TLineLogDigest(
        [this](const QDateTime& time, const QString& line) {
            LogFile->Append(time, QStringLiteral("[link] ") + line);
        },
        this);
    // While the file cannot be written, the window's title says so: the traffic log's line
    // about it soon scrolls away.
    const QString title = windowTitle();
    connect(LogFile, &TDailyLogFile::WriteFailed, this,
            [this, title](const QString& fileName, const QString& reason) {
                LogNotice(QStringLiteral("LOG FILE: %1 cannot be written (%2); the logs stay in the "
                                   "window only, and the file is tried again every %3 s")
                        .arg(QDir::toNativeSeparators(fileName), reason)
                        .arg(TDailyLogFile::RetryPauseMs / 1000));
                setWindowTitle(title + QStringLiteral(" - log file off"));
            });
    connect(LogFile, &TDailyLogFile::WriteResumed, this, [this, title](int lostLines) {
        setWindowTitle(title);
        LogNotice(QStringLiteral("LOG FILE: written again; %1 lines were not written").arg(lostLines));
    });
    if (!Options.openFolder) {
        Options.openFolder = [this](const QString& folder) {
            if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) {
                Options.message(TMessageKind::Error,
                                QStringLiteral("The log folder %1 could not be opened.")
                                    .arg(QDir::toNativeSeparators(folder)));
            }
        };
    }
}

void TFormMain::CloseLogFile()
{
    if (!LogFile)
        return;
    // The noise not yet summed up, then the last lines, while the window can still report a
    // failure in its traffic log.
    delete std::exchange(LinkLog, nullptr);
    LogFile->Flush();
    delete std::exchange(LogFile, nullptr);
}

void TFormMain::LogToDisk(const QString& source, const QString& line)
{
    if (LogFile)
        LogFile->Append(QStringLiteral("[%1] %2").arg(source, line));
}

void TFormMain::OpenLogFolder1Click()
{
    if (!LogFile)
        return;
    QDir().mkpath(LogFile->Directory());
    Options.openFolder(LogFile->Directory());
}
