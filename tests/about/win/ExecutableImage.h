#pragma once

// A small executable as Windows programs carry their version information: a PE file with the
// structure as its version resource.

#include "PeImage.h"

inline QByteArray ExecutableImage(const QByteArray& versionInfo)
{
    return PeImage(versionInfo);
}
