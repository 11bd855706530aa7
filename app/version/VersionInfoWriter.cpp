// Each block: wLength, wValueLength, wType (1 text, 0 binary), the key as zero-terminated UTF-16,
// padding to 32 bits, the value, then each child on a 32-bit boundary. wLength counts the block
// with its children but not the padding after its end. Every block starts on a 32-bit boundary
// of the whole structure, so padding inside a block can be counted from the block's start.

#include "VersionInfoWriter.h"

#include <QtEndian>

namespace
{

constexpr quint16 BinaryBlock = 0;
constexpr quint16 TextBlock = 1;
constexpr qsizetype LargestBlock = 0xFFFF;

void AppendWord(QByteArray& bytes, quint16 word)
{
    bytes.append(char(word & 0xFF));
    bytes.append(char(word >> 8));
}

void AppendDoubleWord(QByteArray& bytes, quint32 value)
{
    AppendWord(bytes, quint16(value & 0xFFFF));
    AppendWord(bytes, quint16(value >> 16));
}

void AppendText(QByteArray& bytes, const QString& text)
{
    for (QChar c : text)
        AppendWord(bytes, c.unicode());
    AppendWord(bytes, 0);
}

void PadTo32Bits(QByteArray& bytes)
{
    while (bytes.size() % 4 != 0)
        bytes.append('\0');
}

// One block; valueLength is in UTF-16 units for text blocks, in bytes otherwise. Empty when the
// block, or one of its children, is too long for the format.
QByteArray Block(const QString& key, quint16 type, const QByteArray& value, qsizetype valueLength,
                 const QList<QByteArray>& children)
{
    QByteArray block(6, '\0');
    AppendText(block, key);
    PadTo32Bits(block);
    block.append(value);
    for (const QByteArray& child : children) {
        if (child.isEmpty())
            return {};
        PadTo32Bits(block);
        block.append(child);
    }
    if (block.size() > LargestBlock || valueLength > LargestBlock)
        return {};
    qToLittleEndian(quint16(block.size()), block.data());
    qToLittleEndian(quint16(valueLength), block.data() + 2);
    qToLittleEndian(type, block.data() + 4);
    return block;
}

quint32 MostSignificant(const std::array<quint16, 4>& version)
{
    return quint32(version[0]) << 16 | version[1];
}

quint32 LeastSignificant(const std::array<quint16, 4>& version)
{
    return quint32(version[2]) << 16 | version[3];
}

QByteArray FixedFileInfo(const VersionInfoContent& content)
{
    QByteArray info;
    AppendDoubleWord(info, 0xFEEF04BD); // signature
    AppendDoubleWord(info, 0x00010000); // structure version 1.0
    AppendDoubleWord(info, MostSignificant(content.fileVersion));
    AppendDoubleWord(info, LeastSignificant(content.fileVersion));
    AppendDoubleWord(info, MostSignificant(content.productVersion));
    AppendDoubleWord(info, LeastSignificant(content.productVersion));
    AppendDoubleWord(info, 0x3F); // VS_FFI_FILEFLAGSMASK
    AppendDoubleWord(info, content.fileFlags);
    AppendDoubleWord(info, content.fileOs);
    AppendDoubleWord(info, content.fileType);
    AppendDoubleWord(info, 0); // subtype
    AppendDoubleWord(info, 0); // date, most significant
    AppendDoubleWord(info, 0); // date, least significant
    return info;
}

QByteArray StringFileInfo(const VersionInfoContent& content)
{
    QList<QByteArray> tables;
    for (const auto& table : content.stringTables) {
        QList<QByteArray> strings;
        for (const auto& [name, value] : table.entries) {
            QByteArray text;
            AppendText(text, value);
            strings.append(Block(name, TextBlock, text, value.size() + 1, {}));
        }
        tables.append(Block(table.key, TextBlock, {}, 0, strings));
    }
    return Block(QStringLiteral("StringFileInfo"), TextBlock, {}, 0, tables);
}

QByteArray VarFileInfo(const VersionInfoContent& content)
{
    QByteArray list;
    for (quint32 translation : content.translations)
        AppendDoubleWord(list, translation);
    const QByteArray var = Block(QStringLiteral("Translation"), BinaryBlock, list, list.size(), {});
    return Block(QStringLiteral("VarFileInfo"), TextBlock, {}, 0, {var});
}

} // namespace

QByteArray BuildVersionInfo(const VersionInfoContent& content)
{
    const QByteArray fixed = FixedFileInfo(content);
    return Block(QStringLiteral("VS_VERSION_INFO"), BinaryBlock, fixed, fixed.size(),
                 {StringFileInfo(content), VarFileInfo(content)});
}
