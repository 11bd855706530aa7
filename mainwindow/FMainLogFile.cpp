// Logs on disk: every line of the traffic log and of the block program logs also goes, with its
// time, into the day's log file, and "Help", "Open log folder" shows the folder.

#include "FMain.h"

#include "DailyLogFile.h"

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
    connect(LogFile, &TDailyLogFile::WriteFailed, this,
            [this](const QString& fileName, const QString& reason) {
                Log(QStringLiteral("LOG FILE: %1 cannot be written (%2); the logs stay in the "
                                   "window only")
                        .arg(QDir::toNativeSeparators(fileName), reason));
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
    // The last lines are written while the window can still report a failure in its traffic log.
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
