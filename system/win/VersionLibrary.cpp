#include "VersionLibrary.h"

#include <utility>

#include <windows.h>

namespace VersionLibrary
{
namespace
{

// The wide forms of the functions take their paths and keys as UTF-16, whatever the system's
// code page can hold.
const wchar_t* Wide(const QString& text)
{
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

// The block's value as VerQueryValueW finds it in info, and its length (in bytes for a binary
// value, in characters for a text); nothing when there is no such block.
std::optional<std::pair<const void*, UINT>> Query(const QByteArray& info, QStringView subBlock)
{
    void* value = nullptr;
    UINT length = 0;
    if (info.isEmpty() ||
        !VerQueryValueW(info.constData(), Wide(subBlock.toString()), &value, &length) || !value)
        return {};
    return std::pair<const void*, UINT>(value, length);
}

} // namespace

quint32 FileVersionInfoSize(const QString& path)
{
    DWORD handle = 0;
    return GetFileVersionInfoSizeW(Wide(path), &handle);
}

QByteArray FileVersionInfo(const QString& path, quint32 size)
{
    QByteArray info(qsizetype(size), '\0');
    if (size == 0 || !GetFileVersionInfoW(Wide(path), 0, size, info.data()))
        return {};
    return info;
}

std::optional<QByteArray> QueryValue(const QByteArray& info, QStringView subBlock)
{
    const auto value = Query(info, subBlock);
    if (!value)
        return {};
    return QByteArray(static_cast<const char*>(value->first), qsizetype(value->second));
}

std::optional<QString> QueryText(const QByteArray& info, QStringView subBlock)
{
    // A text's length counts characters, its terminating zero included or not.
    const auto value = Query(info, subBlock);
    if (!value)
        return {};
    const auto* text = static_cast<const char16_t*>(value->first);
    const QStringView characters(text, qsizetype(value->second));
    const qsizetype end = characters.indexOf(QChar(u'\0'));
    return (end < 0 ? characters : characters.first(end)).toString();
}

} // namespace VersionLibrary
