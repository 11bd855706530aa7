#include "HolderMemory.h"

#include <cstring>

#include <windows.h>

namespace
{

// The holder's text in its shared memory, ended by a zero byte.
constexpr DWORD HolderBytes = 256;

QString NameInNamespace(const QString& name, bool global)
{
    return (global ? QStringLiteral("Global\\") : QStringLiteral("Local\\")) + name;
}

const wchar_t* Wide(const QString& text)
{
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

} // namespace

void* CreateHolderMemory(const QString& name, const QByteArray& text)
{
    for (const bool global : {true, false}) {
        const QString named = NameInNamespace(name, global);
        if (HANDLE memory = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                               HolderBytes, Wide(named))) {
            WriteHolderMemory(memory, text);
            return memory;
        }
    }
    return nullptr;
}

void WriteHolderMemory(void* memory, const QByteArray& text)
{
    if (!memory)
        return;
    if (void* view = MapViewOfFile(memory, FILE_MAP_WRITE, 0, 0, HolderBytes)) {
        const QByteArray kept = text.left(HolderBytes - 1);
        memcpy(view, kept.constData(), size_t(kept.size()));
        static_cast<char*>(view)[kept.size()] = '\0';
        UnmapViewOfFile(view);
    }
}

std::optional<TLockHolder> HolderInMemory(const QString& name)
{
    for (const bool global : {true, false}) {
        const QString named = NameInNamespace(name, global);
        HANDLE memory = OpenFileMappingW(FILE_MAP_READ, FALSE, Wide(named));
        if (!memory)
            continue;
        std::optional<TLockHolder> holder;
        if (const void* view = MapViewOfFile(memory, FILE_MAP_READ, 0, 0, HolderBytes)) {
            const auto* text = static_cast<const char*>(view);
            holder = TInstanceLock::HolderFromText(QByteArray(text, qstrnlen(text, HolderBytes)));
            UnmapViewOfFile(view);
        }
        CloseHandle(memory);
        if (holder)
            return holder;
    }
    return std::nullopt;
}
