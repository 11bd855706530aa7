#pragma once

// Small Windows executables for the version reader's tests: the DOS header, the PE headers
// (PE32 or PE32+) and one section ".rsrc" whose resource tree holds one version resource, type 16,
// name 1, language 0x0409. The version structure comes last in the file.

#include <QByteArray>
#include <QtEndian>

inline QByteArray PeImage(const QByteArray& versionInfo, bool pe32Plus = true)
{
    constexpr quint32 SectionAddress = 0x1000;
    constexpr quint32 SectionOffset = 0x200;
    const auto put16 = [](QByteArray& bytes, int at, quint16 v) {
        qToLittleEndian(v, bytes.data() + at);
    };
    const auto put32 = [](QByteArray& bytes, int at, quint32 v) {
        qToLittleEndian(v, bytes.data() + at);
    };

    // The resource tree: three directories of one entry each, the data entry, the data.
    QByteArray resources(0x58, '\0');
    const auto directory = [&](int at, quint32 name, quint32 data) {
        put16(resources, at + 14, 1); // one entry named by number
        put32(resources, at + 16, name);
        put32(resources, at + 20, data);
    };
    directory(0x00, 16, 0x80000000 | 0x18); // type RT_VERSION -> subdirectory
    directory(0x18, 1, 0x80000000 | 0x30);  // name 1 -> subdirectory
    directory(0x30, 0x0409, 0x48);          // language -> data entry
    put32(resources, 0x48, SectionAddress + 0x58);
    put32(resources, 0x4C, quint32(versionInfo.size()));
    resources.append(versionInfo);

    QByteArray image(SectionOffset, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    put32(image, 0x3C, 0x40);
    image.replace(0x40, 4, QByteArray("PE\0\0", 4));
    const int optionalSize = pe32Plus ? 240 : 224;
    put16(image, 0x44, pe32Plus ? 0x8664 : 0x14C); // machine
    put16(image, 0x46, 1);                         // sections
    put16(image, 0x54, quint16(optionalSize));
    const int optional = 0x58;
    put16(image, optional, pe32Plus ? 0x20B : 0x10B);
    const int directories = optional + (pe32Plus ? 112 : 96);
    put32(image, directories - 4, 16); // data directories
    put32(image, directories + 16, SectionAddress);
    put32(image, directories + 20, quint32(resources.size()));
    const int section = optional + optionalSize;
    image.replace(section, 5, ".rsrc");
    put32(image, section + 8, quint32(resources.size()));
    put32(image, section + 12, SectionAddress);
    put32(image, section + 16, quint32(resources.size()));
    put32(image, section + 20, SectionOffset);
    return image + resources;
}
