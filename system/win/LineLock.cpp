#include "LineLock.h"

#include "HolderMemory.h"

#include <windows.h>

namespace
{

const QString Namespaces[] = {QStringLiteral("Global\\"), QStringLiteral("Local\\")};

// The account's name, as the system tells it whatever the environment.
QString UserName()
{
    wchar_t name[257];
    DWORD size = DWORD(std::size(name));
    if (!GetUserNameW(name, &size) || size == 0)
        return QStringLiteral("unknown");
    return QString::fromWCharArray(name, int(size - 1));
}

// The name of the line's mutex without its namespace, and of the owner's pipe.
QString ObjectName(const QString& lineIdentity)
{
    return QStringLiteral("quorvane-%1-%2").arg(UserName(), TLineLock::Key(lineIdentity));
}

QString HolderMemoryName(const QString& lineIdentity)
{
    return ObjectName(lineIdentity) + QStringLiteral("-holder");
}

} // namespace

TLineLockPlace TLineLock::Place()
{
    return TLineLockPlace();
}

TLineLockPlace TLineLock::PlaceIn(const QString&)
{
    return TLineLockPlace();
}

TLineLock::~TLineLock()
{
    if (HolderMemory)
        CloseHandle(HolderMemory);
    if (Mutex)
        CloseHandle(Mutex);
}

TLineLock::TTry TLineLock::TryLock()
{
    if (Mutex)
        return TTry::Taken;
    Failure.clear();
    // The mutex lives while a handle to it is open; the system closes a process's handles when
    // it ends. Only its existence counts, it is never waited on. A holder that could not make it
    // in the global namespace has it in its session's.
    const QString name = ObjectName(Line);
    for (const QString& space : Namespaces) {
        if (HANDLE existing = OpenMutexW(SYNCHRONIZE, FALSE, qUtf16Printable(space + name))) {
            CloseHandle(existing);
            return TTry::Held;
        }
    }
    DWORD error = ERROR_SUCCESS;
    for (const QString& space : Namespaces) {
        HANDLE mutex = CreateMutexW(nullptr, FALSE, qUtf16Printable(space + name));
        if (!mutex) {
            error = GetLastError();
            continue;
        }
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(mutex);
            return TTry::Held;
        }
        Mutex = mutex;
        NameThisProgram();
        return TTry::Taken;
    }
    Failure = QStringLiteral("the line's lock %1 cannot be made (%2)")
                  .arg(name, qt_error_string(int(error)));
    return TTry::Failed;
}

void TLineLock::NameHolder()
{
    const QByteArray text = TInstanceLock::HolderText(Named);
    if (HolderMemory)
        WriteHolderMemory(HolderMemory, text);
    else
        HolderMemory = CreateHolderMemory(HolderMemoryName(Line), text);
}

std::optional<TLockHolder> TLineLock::Holder() const
{
    return HolderInMemory(HolderMemoryName(Line));
}

QString TLineLock::SocketName(const QString& lineIdentity, const TLineLockPlace&)
{
    return ObjectName(lineIdentity);
}
