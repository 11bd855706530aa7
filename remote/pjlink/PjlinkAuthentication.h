#pragma once

// PJLink's authentication: a projector with a password greets each connection with a random
// number of its own, "PJLINK 1 498e4a67"; the controller's first command line begins with the
// MD5 digest, in 32 hexadecimal digits, of that random number followed by the password. Without
// a password the greeting is "PJLINK 0" and no digest is sent. A wrong digest is answered
// "PJLINK ERRA".

#include <QByteArray>

namespace Pjlink
{
// The digest's length in the first command line.
inline constexpr int DigestLength = 32;
inline const QByteArray AuthorizationError = "PJLINK ERRA";
} // namespace Pjlink

// A new random number for one connection: 8 hexadecimal digits from the system's generator.
QByteArray PjlinkRandom();

// The greeting line, its carriage return included; random empty: no password asked.
QByteArray PjlinkGreeting(const QByteArray& random);

// Whether digest (32 hexadecimal digits, in either case) is that of random and password.
bool PjlinkDigestMatches(const QByteArray& digest, const QByteArray& random,
                         const QByteArray& password);
