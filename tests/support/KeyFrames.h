#pragma once

// Frames that the tests of the line queue, and the acknowledgement they wait for: three keys of
// projector 1 (Adjust also as the hex line the traffic log and the send queue show).

#include "UBarco.h"

#include <QByteArray>
#include <QString>

namespace KeyFrames
{

inline const QByteArray Adjust = UBarco::BuildCommand(1, UBarco::Cmd::KeyAdjust, 0, 0, 0, 0);
inline const QString AdjustLine = QStringLiteral("02 00 01 09 00 00 00 00 0A");
inline const QByteArray Enter = UBarco::BuildCommand(1, UBarco::Cmd::KeyEnter, 0, 0, 0, 0);
inline const QByteArray Exit = UBarco::BuildCommand(1, UBarco::Cmd::KeyExit, 0, 0, 0, 0);
inline const QByteArray AckByte("\x06", 1);

} // namespace KeyFrames
