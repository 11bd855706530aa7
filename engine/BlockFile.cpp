#include "BlockFile.h"

#include "UTools.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace BlockFile
{

QByteArray BlockFromLines(const QStringList& lines)
{
    QByteArray block(LinesPerBlock * BytesPerLine, '\0');
    for (int k = 0; k < LinesPerBlock && k < lines.size(); ++k) {
        const QString& line = lines[k];
        for (int j = 0; j < BytesPerLine; ++j)
            block[BytesPerLine * k + j] = char(UTools::HexToByte(line.mid(3 * j, 2)));
    }
    return block;
}

QStringList LinesFromBlock(const QByteArray& block)
{
    QStringList lines;
    lines.reserve(LinesPerBlock);
    for (int k = 0; k < LinesPerBlock; ++k)
        lines.append(UTools::BytesToHexLine(block.mid(BytesPerLine * k, BytesPerLine)));
    return lines;
}

QStringList SplitLines(const QByteArray& text)
{
    QStringList lines;
    const qsizetype size = text.size();
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(QString::fromLatin1(text.constData() + lineStart, i - lineStart));
        if (c == '\r' && i + 1 < size && text[i + 1] == '\n')
            ++i;
        lineStart = i + 1;
    }
    if (lineStart < size)
        lines.append(QString::fromLatin1(text.constData() + lineStart, size - lineStart));
    return lines;
}

QByteArray JoinLines(const QStringList& lines)
{
    QByteArray text;
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    text.reserve(size);
    for (const QString& line : lines) {
        text.append(line.toLatin1());
        text.append("\r\n");
    }
    return text;
}

QString FileName(const QString& directory, int projector, int source)
{
    return directory + QDir::separator() +
           QStringLiteral("Projector%1_Source%2.txt").arg(projector).arg(source);
}

bool Load(const QString& fileName, QStringList& lines, QString& reason)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
        return false;
    }
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        reason = file.errorString();
        return false;
    }
    lines = SplitLines(text);
    return true;
}

bool Save(const QString& fileName, const QStringList& lines, QString& reason)
{
    QSaveFile file(fileName);
    // Unbuffered, so that a write the disk cuts short shows in write()'s count: through Qt's
    // buffer it would be lost, and commit() would put the cut file in place of the good one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        reason = file.errorString();
        return false;
    }
    const QByteArray text = JoinLines(lines);
    if (file.write(text) != text.size() || !file.commit()) {
        reason = file.errorString();
        return false;
    }
    return true;
}

} // namespace BlockFile
