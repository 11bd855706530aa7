#pragma once

// The holder's name in a lock file, whose lock (flock) only counts: the text of a holder that has
// ended stays in the file until the next holder writes its own.

#include "InstanceLock.h"

#include <optional>
#include <QByteArray>
#include <QString>

// Puts text in place of the file's earlier text, through the holder's open descriptor. A holder
// that cannot write its name stays unnamed; its lock holds all the same.
void WriteLockFileHolder(int descriptor, const QByteArray& text);

// The holder named in the lock file at fileName, while someone holds its lock: this program
// (heldHere) or another. Nothing when no one holds it, or when the file cannot be read; a link
// in the file's place is not followed.
std::optional<TLockHolder> LockFileHolder(const QString& fileName, bool heldHere);
