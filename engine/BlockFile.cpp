#include "BlockFile.h"

#include "RegularFileRead.h"
#include "UTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace BlockFile
{

namespace
{

// The most characters of a line that a fault quotes.
constexpr qsizetype LongestQuote = 12;

bool IsHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// The text in double quotes, as a log line can hold it: a character that is no printable ASCII
// as \xNN, and a long text cut short with "...".
QString Quoted(QStringView text)
{
    QString quoted(u'"');
    for (const QChar c : text.first(qMin(text.size(), LongestQuote))) {
        if (c >= u' ' && c <= u'~' && c != u'\\')
            quoted += c;
        else
            quoted += QStringLiteral("\\x") +
                      QStringLiteral("%1").arg(c.unicode() & 0xFF, 2, 16, QChar(u'0')).toUpper();
    }
    if (text.size() > LongestQuote)
        quoted += QStringLiteral("...");
    return quoted + u'"';
}

QString BytesWhereTenBelong(int count)
{
    const QString bytes = count == 0   ? QStringLiteral("no bytes")
                          : count == 1 ? QStringLiteral("1 byte")
                                       : QStringLiteral("%1 bytes").arg(count);
    return bytes + QStringLiteral(" where %1 belong").arg(BytesPerLine);
}

QStringView WithoutTrailingBlanks(QStringView line)
{
    qsizetype end = line.size();
    while (end > 0 && line[end - 1] == u' ')
        --end;
    return line.first(end);
}

// What is wrong with one of the 24 lines; empty when it holds ten hex pairs as it should.
QString LineFault(QStringView line)
{
    const QStringView text = WithoutTrailingBlanks(line);
    // A text editor's mark of UTF-8 or UTF-16 before the first pair.
    for (const QLatin1StringView mark :
         {QLatin1StringView("\xEF\xBB\xBF"), QLatin1StringView("\xFF\xFE"),
          QLatin1StringView("\xFE\xFF")})
        if (text.startsWith(mark))
            return QStringLiteral("a byte-order mark before the first byte");
    if (text.isEmpty())
        return BytesWhereTenBelong(0);
    for (int j = 0;; ++j) {
        const QStringView pair = text.mid(3 * j, 2);
        if (pair.size() < 2 || !IsHexDigit(pair[0]) || !IsHexDigit(pair[1]))
            return Quoted(pair) + QStringLiteral(" is no hex byte");
        const qsizetype after = 3 * j + 2;
        if (after == text.size())
            return j + 1 == BytesPerLine ? QString() : BytesWhereTenBelong(j + 1);
        if (j + 1 == BytesPerLine)
            return Quoted(text.mid(after)) + QStringLiteral(" after the last byte");
        if (text[after] != u' ')
            return Quoted(text.mid(after, 1)) + QStringLiteral(" where one blank belongs");
    }
}

// Reads the file's lines into read; false, with read's outcome and reason, when it cannot.
bool LoadLines(const QString& fileName, TBlockRead& read)
{
    const TRegularFileRead file = ReadRegularFile(fileName, LargestFileSize);
    switch (file.outcome) {
    case TRegularFileRead::Outcome::Read:
        read.lines = SplitLines(file.bytes);
        return true;
    case TRegularFileRead::Outcome::Missing:
        read.outcome = TBlockRead::Outcome::Missing;
        break;
    case TRegularFileRead::Outcome::NotRegular:
        read.outcome = TBlockRead::Outcome::Refused;
        read.reason = QStringLiteral("not a regular file");
        return false;
    case TRegularFileRead::Outcome::Unreadable:
        read.outcome = TBlockRead::Outcome::Unreadable;
        break;
    case TRegularFileRead::Outcome::TooLarge:
        read.outcome = TBlockRead::Outcome::Refused;
        read.reason = QStringLiteral("too large for a block file (%1 bytes)").arg(file.size);
        return false;
    }
    read.reason = file.reason;
    return false;
}

} // namespace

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

QString TFault::Text() const
{
    return line == 0 ? problem : QStringLiteral("line %1: %2").arg(line).arg(problem);
}

std::optional<TFault> FirstFault(const QStringList& lines)
{
    const int count = int(qMin(lines.size(), qsizetype(LinesPerBlock)));
    for (int k = 0; k < count; ++k) {
        if (QString problem = LineFault(lines[k]); !problem.isEmpty())
            return TFault{k + 1, problem};
    }
    qsizetype filled = lines.size();
    while (filled > LinesPerBlock && WithoutTrailingBlanks(lines[filled - 1]).isEmpty())
        --filled;
    if (filled == LinesPerBlock)
        return std::nullopt;
    return TFault{0, QStringLiteral("%1 where %2 belong")
                         .arg(filled == 0   ? QStringLiteral("no lines")
                              : filled == 1 ? QStringLiteral("1 line")
                                            : QStringLiteral("%1 lines").arg(filled))
                         .arg(LinesPerBlock)};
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
    TBlockRead read;
    if (!LoadLines(fileName, read)) {
        reason = read.reason;
        return false;
    }
    lines = read.lines;
    return true;
}

TBlockRead ReadBlock(const QString& fileName)
{
    TBlockRead read;
    if (!LoadLines(fileName, read))
        return read;
    if (const std::optional<TFault> fault = FirstFault(read.lines)) {
        read.outcome = TBlockRead::Outcome::Refused;
        read.reason = "not a well-formed block file (" + fault->Text() + ')';
        return read;
    }
    read.outcome = TBlockRead::Outcome::Block;
    read.block = BlockFromLines(read.lines);
    return read;
}

bool Save(const QString& fileName, const QStringList& lines, QString& reason)
{
    // The save replaces the file that the name leads to, a link's target included: one that is
    // no regular file (a device, a FIFO, a directory) is never replaced by a block file.
    const QFileInfo target(fileName);
    if (target.exists() && !target.isFile()) {
        reason = QStringLiteral("not a regular file");
        return false;
    }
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
