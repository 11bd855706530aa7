// libFuzzer target for the version reader: every input is tried as a file image and as a version
// structure. Built with -DQUORVANE_FUZZ=ON by clang (see CMakeLists.txt); not part of CTest.

#include "VersionInfoReader.h"

#include <cstddef>
#include <cstdint>
#include <QBuffer>

namespace
{

void QueryEverything(const QByteArray& info)
{
    for (const char16_t* subBlock :
         {u"\\", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040904E4\\ProductName",
          u"\\StringFileInfo\\040904E4\\Comments", u"\\StringFileInfo\\"})
        VersionInfoReader::QueryText(info, subBlock);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Not copied: a read past the input's end is a read past the fuzzer's buffer.
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer image;
    image.setData(input);
    image.open(QIODevice::ReadOnly);
    QueryEverything(VersionInfoReader::FindVersionInfo(image));
    QueryEverything(input);
    return 0;
}
