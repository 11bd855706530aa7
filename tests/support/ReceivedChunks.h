#pragma once

// The bytes of every data event a QSignalSpy recorded, in the order they came.

#include <QByteArray>
#include <QList>
#include <QSignalSpy>
#include <QVariant>

inline QByteArray Concatenated(const QSignalSpy& chunks)
{
    QByteArray bytes;
    for (const QList<QVariant>& chunk : chunks)
        bytes += chunk.at(0).toByteArray();
    return bytes;
}
