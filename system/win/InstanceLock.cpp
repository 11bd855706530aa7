#include "InstanceLock.h"

#include "HolderMemory.h"

#include <windows.h>

namespace
{

const QString GlobalNamespace = QStringLiteral("Global\\");

// The name of the shared memory that names the holder, without its namespace.
QString HolderMemoryName(const QString& lockName)
{
    return lockName.mid(GlobalNamespace.size()) + QStringLiteral("-holder");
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
    return GlobalNamespace + StoreKey(settingsLocation);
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
    HolderMemory = CreateHolderMemory(HolderMemoryName(Name), HolderText(ThisProgram()));
    return true;
}

std::optional<TLockHolder> TInstanceLock::Holder() const
{
    return HolderInMemory(HolderMemoryName(Name));
}
