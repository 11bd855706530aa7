/*
 * Writes a projector block as hex text and reads it back strictly. Read and Write wrap the file
 * access around Parse and Format, which work in memory alone. A failure puts its reason in *error,
 * which is written without a null check and left untouched on success.
 */
#include "SimBlockFile.h"

#include "UTools.h"

#include <QFile>
#include <QSaveFile>

namespace Sim::BlockFile
{
namespace
{

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Ten hex pairs with one blank between two of them.
bool IsBlockLine(const QByteArray& line)
{
    if (line.size() != 3 * kBytesPerLine - 1)
        return false;
    // Positions 2, 5, 8 and so on must be blanks; the length of 29 makes the line end on a digit.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const bool separator = i % 3 == 2;
        if (separator ? line[i] != ' ' : !IsHexDigit(line[i]))
            return false;
    }
    return true;
}

} // namespace

QString Path(const QString& directory, int address, int source)
{
    return QStringLiteral("%1/Projector%2_Source%3.txt").arg(directory).arg(address).arg(source);
}

QByteArray Format(const QByteArray& block)
{
    QByteArray text;
    for (int k = 0; k < kLines; ++k)
        text +=
            UTools::BytesToHexLine(block.mid(k * kBytesPerLine, kBytesPerLine)).toLatin1() + "\r\n";
    return text;
}

std::optional<QByteArray> Parse(const QByteArray& text, QString* error)
{
    QList<QByteArray> lines = text.split('\n');
    if (lines.back().isEmpty())
        lines.removeLast();
    if (lines.size() != kLines) {
        *error = QStringLiteral("%1 lines where a block file has %2").arg(lines.size()).arg(kLines);
        return std::nullopt;
    }
    QByteArray block;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        QByteArray line = lines[k];
        if (line.endsWith('\r'))
            line.chop(1);
        // Checked before decoding, because HexLineToBytes turns malformed text into bytes without
        // complaint.
        if (!IsBlockLine(line)) {
            *error = QStringLiteral("line %1 is not 10 hex bytes separated by blanks").arg(k + 1);
            return std::nullopt;
        }
        block += UTools::HexLineToBytes(QString::fromLatin1(line));
    }
    return block;
}

std::optional<QByteArray> Read(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QString reason;
    auto block = Parse(file.readAll(), &reason);
    if (!block)
        *error = QStringLiteral("%1: not a block file: %2").arg(path, reason);
    return block;
}

bool Write(const QString& path, const QByteArray& block, QString* error)
{
    QSaveFile file(path);
    // Unbuffered, so that a write the disk cuts short shows in write()'s count and the file that
    // was there stays in place.
    const QByteArray text = Format(block);
    // The old file is replaced only by commit(); after an earlier failure the QSaveFile is
    // destroyed uncommitted and its data discarded.
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
        file.write(text) == text.size() && file.commit())
        return true;
    *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
}

} // namespace Sim::BlockFile
