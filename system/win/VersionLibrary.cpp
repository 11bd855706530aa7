#include "VersionLibrary.h"

#include <windows.h>

namespace VersionLibrary
{
namespace
{

// The ANSI forms of the functions take their paths and keys in the system's ANSI code page.
QByteArray Ansi(QStringView text)
{
    return text.toString().toLocal8Bit();
}

// The block's value as VerQueryValueA finds it in info; nothing when there is no such block.
std::optional<QByteArrayView> Query(const QByteArray& info, QStringView subBlock)
{
    void* value = nullptr;
    UINT length = 0;
    if (info.isEmpty() ||
        !VerQueryValueA(info.constData(), Ansi(subBlock).constData(), &value, &length) || !value)
        return {};
    return QByteArrayView(static_cast<const char*>(value), qsizetype(length));
}

} // namespace

quint32 FileVersionInfoSize(const QString& path)
{
    DWORD handle = 0;
    return GetFileVersionInfoSizeA(Ansi(path).constData(), &handle);
}

QByteArray FileVersionInfo(const QString& path, quint32 size)
{
    QByteArray info(qsizetype(size), '\0');
    if (size == 0 || !GetFileVersionInfoA(Ansi(path).constData(), 0, size, info.data()))
        return {};
    return info;
}

std::optional<QByteArray> QueryValue(const QByteArray& info, QStringView subBlock)
{
    const auto value = Query(info, subBlock);
    if (!value)
        return {};
    return value->toByteArray();
}

std::optional<QString> QueryText(const QByteArray& info, QStringView subBlock)
{
    // A text's length counts characters, its terminating zero included or not.
    const auto value = Query(info, subBlock);
    if (!value)
        return {};
    const qsizetype end = value->indexOf('\0');
    return QString::fromLocal8Bit(end < 0 ? *value : value->first(end));
}

} // namespace VersionLibrary
