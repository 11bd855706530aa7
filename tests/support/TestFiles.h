#pragma once

// Whole files in tests: the input a test writes and the output it reads back.

#include <QByteArray>
#include <QFile>
#include <QString>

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
