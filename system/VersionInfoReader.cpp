// Finding the version information in a file and answering queries on it.
//
// The structure is a tree of blocks. Each block is: wLength (bytes of the block, children
// included), wValueLength, wType (1: the value is text and wValueLength counts UTF-16 units;
// 0: binary, counted in bytes), the key as zero-terminated UTF-16, padding to a 32-bit boundary,
// the value, padding, then the child blocks, each starting on a 32-bit boundary. All words are
// little-endian; boundaries count from the start of the structure.
//
// Every offset below is checked against the bytes at hand before it is used.

#include "VersionInfoReader.h"

#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStringList>

namespace VersionInfoReader
{
namespace
{

// ---- The block tree ----------------------------------------------------------------------------

constexpr qsizetype BlockHeaderSize = 6; // wLength, wValueLength, wType
constexpr quint16 TextBlock = 1;
constexpr char16_t RootKey[] = u"VS_VERSION_INFO";

struct Block {
    qsizetype end = 0; // one past the block's last byte
    qsizetype keyStart = 0;
    qsizetype keyEnd = 0; // the terminating zero
    qsizetype valueStart = 0;
    qsizetype valueEnd = 0;
    qsizetype childrenStart = 0;
};

quint16 Word(const QByteArray& bytes, qsizetype offset)
{
    return quint16(quint8(bytes[offset]) | quint8(bytes[offset + 1]) << 8);
}

qsizetype AlignTo32Bits(qsizetype offset)
{
    return (offset + 3) & ~qsizetype(3);
}

// The block that starts at start and must end at or before limit.
std::optional<Block> ParseBlock(const QByteArray& info, qsizetype start, qsizetype limit)
{
    if (limit - start < BlockHeaderSize)
        return {};
    const qsizetype length = Word(info, start);
    if (length < BlockHeaderSize || length > limit - start)
        return {};
    Block block;
    block.end = start + length;
    const quint16 valueLength = Word(info, start + 2);
    const quint16 type = Word(info, start + 4);

    qsizetype position = start + BlockHeaderSize;
    block.keyStart = position;
    for (;;) {
        if (block.end - position < 2)
            return {}; // the key runs past the block
        if (Word(info, position) == 0)
            break;
        position += 2;
    }
    block.keyEnd = position;

    block.valueStart = std::min(AlignTo32Bits(position + 2), block.end);
    const qsizetype valueBytes = type == TextBlock ? 2 * qsizetype(valueLength) : valueLength;
    block.valueEnd = std::min(block.valueStart + valueBytes, block.end);
    block.childrenStart = AlignTo32Bits(block.valueEnd);
    return block;
}

bool KeyEquals(const QByteArray& info, const Block& block, QStringView key)
{
    QString text;
    for (qsizetype position = block.keyStart; position < block.keyEnd; position += 2)
        text.append(QChar(Word(info, position)));
    return text.compare(key, Qt::CaseInsensitive) == 0;
}

std::optional<Block> FindChild(const QByteArray& info, const Block& parent, QStringView key)
{
    qsizetype position = parent.childrenStart;
    while (position < parent.end) {
        const auto child = ParseBlock(info, position, parent.end);
        if (!child)
            return {};
        if (KeyEquals(info, *child, key))
            return child;
        position = AlignTo32Bits(child->end);
    }
    return {};
}

std::optional<Block> ParseRoot(const QByteArray& info)
{
    const auto root = ParseBlock(info, 0, info.size());
    if (!root || !KeyEquals(info, *root, QStringView(RootKey)))
        return {};
    return root;
}

// ---- Reading a file image ----------------------------------------------------------------------

class ImageReader
{
public:
    explicit ImageReader(QIODevice& image) : image(image), size(quint64(image.size())) {}

    quint64 Size() const { return size; }

    // The length bytes at offset, or nothing when they do not all lie inside the image.
    std::optional<QByteArray> Read(quint64 offset, quint64 length)
    {
        if (offset > size || length > size - offset || !image.seek(qint64(offset)))
            return {};
        QByteArray bytes = image.read(qint64(length));
        if (quint64(bytes.size()) != length)
            return {};
        return bytes;
    }

private:
    QIODevice& image;
    quint64 size;
};

// An unsigned integer of width bytes at offset, in the image's byte order.
quint64 Field(const QByteArray& bytes, qsizetype offset, int width, bool bigEndian)
{
    quint64 value = 0;
    for (int i = 0; i < width; ++i) {
        const int index = bigEndian ? i : width - 1 - i;
        value = value << 8 | quint8(bytes[offset + index]);
    }
    return value;
}

constexpr quint64 LargestInfo = 0xFFFF; // wLength is 16 bits

// The version structure stored at offset, in a place of size bytes; empty when there is none.
QByteArray StructureAt(ImageReader& image, quint64 offset, quint64 size)
{
    const auto content = image.Read(offset, std::min(size, LargestInfo));
    if (!content)
        return {};
    const auto root = ParseRoot(*content);
    return root ? content->left(root->end) : QByteArray();
}

// ---- ELF ---------------------------------------------------------------------------------------

constexpr quint32 SectionTypeNoBits = 8;        // SHT_NOBITS: takes no room in the file
constexpr quint64 ExtendedStringIndex = 0xFFFF; // SHN_XINDEX

struct ElfFormat {
    bool is64 = false;
    bool bigEndian = false;
};

struct Section {
    quint64 name = 0;
    quint64 type = 0;
    quint64 offset = 0;
    quint64 size = 0;
    quint64 link = 0;
};

Section ParseSection(const QByteArray& entry, ElfFormat format)
{
    const auto field = [&](qsizetype offset64, qsizetype offset32, int width64, int width32) {
        return format.is64 ? Field(entry, offset64, width64, format.bigEndian)
                           : Field(entry, offset32, width32, format.bigEndian);
    };
    Section section;
    section.name = field(0, 0, 4, 4);
    section.type = field(4, 4, 4, 4);
    section.offset = field(24, 16, 8, 4);
    section.size = field(32, 20, 8, 4);
    section.link = field(40, 24, 4, 4);
    return section;
}

QByteArray FindInElf(ImageReader& image)
{
    const auto ident = image.Read(0, 16);
    if (!ident || !ident->startsWith(QByteArrayView("\177ELF")))
        return {};
    const quint8 elfClass = quint8(ident->at(4));
    const quint8 elfData = quint8(ident->at(5));
    if ((elfClass != 1 && elfClass != 2) || (elfData != 1 && elfData != 2))
        return {};
    const ElfFormat format{elfClass == 2, elfData == 2};

    const auto header = image.Read(0, format.is64 ? 64 : 52);
    if (!header)
        return {};
    const auto field = [&](qsizetype offset64, qsizetype offset32, int width64, int width32) {
        return format.is64 ? Field(*header, offset64, width64, format.bigEndian)
                           : Field(*header, offset32, width32, format.bigEndian);
    };
    const quint64 tableOffset = field(0x28, 0x20, 8, 4);
    const quint64 entrySize = field(0x3A, 0x2E, 2, 2);
    quint64 sectionCount = field(0x3C, 0x30, 2, 2);
    quint64 namesIndex = field(0x3E, 0x32, 2, 2);
    if (tableOffset == 0 || tableOffset > image.Size() ||
        entrySize < quint64(format.is64 ? 64 : 40))
        return {};
    // Every entry of the table must lie inside the image.
    const quint64 entriesInImage = (image.Size() - tableOffset) / entrySize;
    const auto entry = [&](quint64 index) -> std::optional<Section> {
        if (index >= entriesInImage)
            return {};
        const auto bytes = image.Read(tableOffset + index * entrySize, entrySize);
        if (!bytes)
            return {};
        return ParseSection(*bytes, format);
    };

    // Many sections: the counts stand in the first entry of the table.
    const auto first = entry(0);
    if (!first)
        return {};
    if (sectionCount == 0)
        sectionCount = first->size;
    if (namesIndex == ExtendedStringIndex)
        namesIndex = first->link;
    if (sectionCount > entriesInImage || namesIndex >= sectionCount)
        return {};
    // The names table must start inside the image; a name's offset in it is a 32-bit field, so
    // the sum of the two cannot wrap around.
    const auto names = entry(namesIndex);
    if (!names || names->type == SectionTypeNoBits || names->offset > image.Size())
        return {};

    const QByteArray wanted(ElfSectionName, sizeof ElfSectionName); // the terminating zero too
    for (quint64 index = 0; index < sectionCount; ++index) {
        const auto section = entry(index);
        if (!section || section->type == SectionTypeNoBits || section->name > names->size ||
            quint64(wanted.size()) > names->size - section->name)
            continue;
        const auto name = image.Read(names->offset + section->name, quint64(wanted.size()));
        if (!name || *name != wanted)
            continue;
        return StructureAt(image, section->offset, section->size);
    }
    return {};
}

// ---- PE (Windows executables) ------------------------------------------------------------------

constexpr quint32 ResourceTypeVersion = 16; // RT_VERSION
constexpr quint32 HighBit = 0x80000000;     // text names and subdirectories in the resource tree

quint64 Little(const QByteArray& bytes, qsizetype offset, int width)
{
    return Field(bytes, offset, width, false);
}

struct PeSection {
    quint64 address = 0; // relative virtual address
    quint64 rawSize = 0;
    quint64 rawOffset = 0;
};

class PeImage
{
public:
    explicit PeImage(ImageReader& image) : image(image) {}

    // Reads the headers and the section table; false when the image is no PE file or has no
    // resources.
    bool Open()
    {
        const auto dos = image.Read(0, 64);
        if (!dos || !dos->startsWith("MZ"))
            return false;
        const quint64 peOffset = Little(*dos, 0x3C, 4);
        const auto coff = image.Read(peOffset, 24);
        if (!coff || !coff->startsWith(QByteArrayView("PE\0\0", 4)))
            return false;
        const quint64 sectionCount = Little(*coff, 6, 2);
        const quint64 optionalSize = Little(*coff, 20, 2);
        const auto optional = image.Read(peOffset + 24, optionalSize);
        if (!optional || optional->size() < 2)
            return false;
        const quint64 magic = Little(*optional, 0, 2);
        if (magic != 0x10B && magic != 0x20B) // PE32, PE32+
            return false;
        const qsizetype directories = magic == 0x10B ? 96 : 112;
        const qsizetype resourceEntry = directories + 2 * 8;
        if (optional->size() < resourceEntry + 8 ||
            Little(*optional, directories - 4, 4) < 3) // NumberOfRvaAndSizes
            return false;
        resourceAddress = Little(*optional, resourceEntry, 4);

        const auto table = image.Read(peOffset + 24 + optionalSize, sectionCount * 40);
        if (!table)
            return false;
        for (quint64 i = 0; i < sectionCount; ++i) {
            const qsizetype entry = qsizetype(i * 40);
            sections.append({Little(*table, entry + 12, 4), Little(*table, entry + 16, 4),
                             Little(*table, entry + 20, 4)});
        }
        return resourceAddress != 0;
    }

    // The first version resource.
    QByteArray VersionInfo()
    {
        auto entry = DirectoryEntry(0, [](quint32 name) { return name == ResourceTypeVersion; });
        for (int level = 0; entry && level < 2; ++level) { // the resource name, its language
            if (!(*entry & HighBit))
                return {};
            entry = DirectoryEntry(*entry & ~HighBit, [](quint32) { return true; });
        }
        if (!entry || (*entry & HighBit))
            return {};
        const auto data = Read(resourceAddress + *entry, 8); // IMAGE_RESOURCE_DATA_ENTRY
        if (!data)
            return {};
        const auto offset = FileOffset(Little(*data, 0, 4));
        if (!offset)
            return {};
        return StructureAt(image, *offset, Little(*data, 4, 4));
    }

private:
    ImageReader& image;
    quint64 resourceAddress = 0;
    QList<PeSection> sections;

    std::optional<quint64> FileOffset(quint64 address) const
    {
        for (const PeSection& section : sections) {
            if (address >= section.address && address - section.address < section.rawSize)
                return section.rawOffset + (address - section.address);
        }
        return {};
    }

    std::optional<QByteArray> Read(quint64 address, quint64 length)
    {
        const auto offset = FileOffset(address);
        return offset ? image.Read(*offset, length) : std::nullopt;
    }

    // The data field of the first entry of the directory at offset (from the resource
    // directory's start) whose name field the test accepts; a name field with the high bit set
    // names the entry by text.
    template <typename Test> std::optional<quint32> DirectoryEntry(quint64 offset, Test accepts)
    {
        const auto header = Read(resourceAddress + offset, 16);
        if (!header)
            return {};
        const quint64 count = Little(*header, 12, 2) + Little(*header, 14, 2);
        const auto entries = Read(resourceAddress + offset + 16, count * 8);
        if (!entries)
            return {};
        for (quint64 i = 0; i < count; ++i) {
            const auto name = quint32(Little(*entries, qsizetype(i * 8), 4));
            if (accepts(name))
                return quint32(Little(*entries, qsizetype(i * 8 + 4), 4));
        }
        return {};
    }
};

QByteArray FindInPe(ImageReader& image)
{
    PeImage pe(image);
    return pe.Open() ? pe.VersionInfo() : QByteArray();
}

} // namespace

// ---- The interface -----------------------------------------------------------------------------

QByteArray FindVersionInfo(QIODevice& image)
{
    if (!image.isOpen() || !image.isReadable() || image.isSequential())
        return {};
    ImageReader reader(image);
    const QByteArray info = FindInElf(reader);
    return info.isEmpty() ? FindInPe(reader) : info;
}

quint32 FileVersionInfoSize(const QString& path)
{
    return quint32(FileVersionInfo(path, quint32(LargestInfo)).size());
}

QByteArray FileVersionInfo(const QString& path, quint32 size)
{
    if (!QFileInfo(path).isFile()) // no directories, devices or pipes
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return FindVersionInfo(file).left(qsizetype(size));
}

std::optional<QByteArray> QueryValue(const QByteArray& info, QStringView subBlock)
{
    auto block = ParseRoot(info);
    if (!block)
        return {};
    const QStringList keys = subBlock.toString().split(u'\\', Qt::SkipEmptyParts);
    for (const QString& key : keys) {
        block = FindChild(info, *block, key);
        if (!block)
            return {};
    }
    return info.mid(block->valueStart, block->valueEnd - block->valueStart);
}

std::optional<QString> QueryText(const QByteArray& info, QStringView subBlock)
{
    const auto value = QueryValue(info, subBlock);
    if (!value)
        return {};
    QString text;
    for (qsizetype position = 0; position + 1 < value->size(); position += 2) {
        const quint16 unit = Word(*value, position);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

} // namespace VersionInfoReader
