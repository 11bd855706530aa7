#pragma once

// Whole files in tests: the input a test writes and the output it reads back.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// The bytes of the file; empty when it cannot be read.
inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the bytes as the whole file and gives its path. A file that cannot be written ends the
// test program, for no test can go on without its input.
inline QString WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Puts in the file's place one that exists and opens but fails every read, whoever reads it: a
// link to /proc/self/mem. False where there is no such file to link to.
inline bool ReplaceByUnreadableFile(const QString& path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false;
#else
    QFile::remove(path);
    return QFile::link(QStringLiteral("/proc/self/mem"), path);
#endif
}

// Makes a FIFO at path: a file that holds whoever opens it for reading until someone writes into
// it. False where the system has none.
inline bool MakeFifo(const QString& path)
{
#ifdef Q_OS_UNIX
    return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
#else
    Q_UNUSED(path);
    return false;
#endif
}

// The lines of the daily log files, of every day's file, that the programs wrote with the data
// home dataHome (XDG_DATA_HOME).
inline QByteArray DailyLogs(const QString& dataHome)
{
    const QDir logs(dataHome + QStringLiteral("/Sandvale/Quorvane/logs"));
    QByteArray logged;
    for (const QString& name : logs.entryList({QStringLiteral("quorvane-*.log")}, QDir::Files))
        logged += ReadAll(logs.filePath(name));
    return logged;
}
