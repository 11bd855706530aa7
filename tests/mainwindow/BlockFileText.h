#pragma once

// The block file of a block as a block answer shows it: 24 lines of ten hex pairs separated by
// blanks, each line ended by CR LF; 744 bytes.

#include "UTools.h"

#include <QByteArray>

inline QByteArray BlockFileText(const QByteArray& block)
{
    QByteArray text;
    for (int k = 0; k < 24; ++k)
        text += UTools::BytesToHexLine(block.mid(10 * k, 10)).toLatin1() + "\r\n";
    return text;
}
