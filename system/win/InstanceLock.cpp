#include "InstanceLock.h"

#include <windows.h>

TInstanceLock::~TInstanceLock()
{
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
    HANDLE mutex = CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(Name.utf16()));
    if (!mutex)
        return false;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    Mutex = mutex;
    return true;
}
