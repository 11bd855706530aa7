#include "InstanceLock.h"

#include <cstring>

#include <windows.h>

namespace
{

// The holder's name in its shared memory, ended by a zero byte.
constexpr DWORD HolderBytes = 256;

// The names of the shared memory that names the holder: in the machine's global namespace, as
// the mutex, and in the session's own, where an account may always create one.
QString HolderMemoryName(const QString& lockName, bool global)
{
    QString name = lockName;
    name.replace(QStringLiteral("Global\\"),
                 global ? QStringLiteral("Global\\") : QStringLiteral("Local\\"));
    return name + QStringLiteral("-holder");
}

const wchar_t* Wide(const QString& text)
{
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

} // namespace

TInstanceLock::~TInstanceLock()
{
    if (HolderMemory)
        CloseHandle(HolderMemory);
    if (Mutex)
        CloseHandle(Mutex);
}

QString TInstanceLock::LockName(const QString& settingsLocation)
{
    return QStringLiteral("Global\\") + StoreKey(settingsLocation);
}

bool TInstanceLock::TryLock()
{
    if (Mutex)
        return true;
    // The mutex lives while a handle to it is open; the system closes a process's handles when
    // it ends. Only its existence counts, it is never waited on. Another account's program makes
    // it inaccessible (no handle), this account's an existing one.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, Wide(Name));
    if (!mutex)
        return false;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    Mutex = mutex;
    // The global namespace takes shared memory only from an account with the right to create
    // global objects; a holder without it names itself in its session. One that can do neither
    // stays unnamed, and the lock holds all the same.
    for (const bool global : {true, false}) {
        HolderMemory = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                          HolderBytes, Wide(HolderMemoryName(Name, global)));
        if (HolderMemory)
            break;
    }
    if (!HolderMemory)
        return true;
    if (void* view = MapViewOfFile(HolderMemory, FILE_MAP_WRITE, 0, 0, HolderBytes)) {
        const QByteArray text = HolderText(ThisProgram()).left(HolderBytes - 1);
        memcpy(view, text.constData(), size_t(text.size()));
        static_cast<char*>(view)[text.size()] = '\0';
        UnmapViewOfFile(view);
    }
    return true;
}

std::optional<TLockHolder> TInstanceLock::Holder() const
{
    for (const bool global : {true, false}) {
        HANDLE memory =
            OpenFileMappingW(FILE_MAP_READ, FALSE, Wide(HolderMemoryName(Name, global)));
        if (!memory)
            continue;
        std::optional<TLockHolder> holder;
        if (const void* view = MapViewOfFile(memory, FILE_MAP_READ, 0, 0, HolderBytes)) {
            const auto* text = static_cast<const char*>(view);
            holder = HolderFromText(QByteArray(text, qstrnlen(text, HolderBytes)));
            UnmapViewOfFile(view);
        }
        CloseHandle(memory);
        if (holder)
            return holder;
    }
    return std::nullopt;
}
