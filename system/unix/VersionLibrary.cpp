#include "VersionLibrary.h"

#include "VersionInfoReader.h"

namespace VersionLibrary
{

quint32 FileVersionInfoSize(const QString& path)
{
    return VersionInfoReader::FileVersionInfoSize(path);
}

QByteArray FileVersionInfo(const QString& path, quint32 size)
{
    return VersionInfoReader::FileVersionInfo(path, size);
}

std::optional<QByteArray> QueryValue(const QByteArray& info, QStringView subBlock)
{
    return VersionInfoReader::QueryValue(info, subBlock);
}

std::optional<QString> QueryText(const QByteArray& info, QStringView subBlock)
{
    return VersionInfoReader::QueryText(info, subBlock);
}

} // namespace VersionLibrary
