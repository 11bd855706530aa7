#pragma once

// The holder's name beside a lock's mutex, in a small named shared memory: in the machine's global
// namespace where the account may create one there, else in the session's own, where an account
// always may. It lives while its holder keeps it open.

#include "InstanceLock.h"

#include <optional>
#include <QByteArray>
#include <QString>

// Makes the memory called name (without a namespace) and writes text into it; nothing when
// neither namespace takes it, and the holder stays unnamed.
void* CreateHolderMemory(const QString& name, const QByteArray& text);
// Puts text in place of the memory's earlier text.
void WriteHolderMemory(void* memory, const QByteArray& text);
// The holder named in the memory called name, in either namespace; nothing when there is none.
std::optional<TLockHolder> HolderInMemory(const QString& name);
