#pragma once

// Small ELF files for the version reader's tests: a header, the given sections and the section
// name table, with the section header table last, as linkers lay it out.

#include <QByteArray>
#include <QList>

struct ElfSection {
    QByteArray name;
    QByteArray content;
    quint32 type = 1; // SHT_PROGBITS; 8 is SHT_NOBITS
};

struct ElfFormat {
    bool is64 = true;
    bool bigEndian = false;
};

inline QByteArray ElfImage(const QList<ElfSection>& sections, ElfFormat format = {})
{
    const auto put = [&](QByteArray& bytes, qsizetype offset, quint64 value, int width) {
        for (int i = 0; i < width; ++i) {
            const int shift = 8 * (format.bigEndian ? width - 1 - i : i);
            bytes[offset + i] = char(value >> shift & 0xFF);
        }
    };
    const int headerSize = format.is64 ? 64 : 52;
    const int entrySize = format.is64 ? 64 : 40;
    const int wordSize = format.is64 ? 8 : 4;

    QByteArray image(headerSize, '\0');
    image.replace(0, 4, "\177ELF");
    image[4] = char(format.is64 ? 2 : 1);
    image[5] = char(format.bigEndian ? 2 : 1);
    image[6] = 1; // version

    struct Placed {
        quint64 nameOffset, offset, size;
        quint32 type;
    };
    QList<Placed> placed{{0, 0, 0, 0}}; // the null section
    QByteArray names(1, '\0');
    const auto place = [&](const QByteArray& name, const QByteArray& content, quint32 type) {
        while (image.size() % 4 != 0)
            image.append('\0');
        placed.append(
            {quint64(names.size()), quint64(image.size()), quint64(content.size()), type});
        names.append(name).append('\0');
        if (type != 8)
            image.append(content);
    };
    for (const ElfSection& section : sections)
        place(section.name, section.content, section.type);
    place(".shstrtab", {}, 3);
    placed.last().size = quint64(names.size());
    image.append(names);
    while (image.size() % wordSize != 0)
        image.append('\0');

    const qsizetype tableOffset = image.size();
    put(image, format.is64 ? 0x28 : 0x20, quint64(tableOffset), wordSize);
    put(image, format.is64 ? 0x3A : 0x2E, quint64(entrySize), 2);
    put(image, format.is64 ? 0x3C : 0x30, quint64(placed.size()), 2);
    put(image, format.is64 ? 0x3E : 0x32, quint64(placed.size() - 1), 2);
    for (const Placed& section : placed) {
        QByteArray entry(entrySize, '\0');
        put(entry, 0, section.nameOffset, 4);
        put(entry, 4, section.type, 4);
        put(entry, format.is64 ? 24 : 16, section.offset, wordSize);
        put(entry, format.is64 ? 32 : 20, section.size, wordSize);
        image.append(entry);
    }
    return image;
}
