#pragma once

// Makes a connection notice soon that its peer is gone (a cable pulled, a server switched off),
// where the system allows it: keep-alive probes after IdleSeconds without traffic, every
// ProbeIntervalSeconds, ProbeCount of them unanswered ending the connection; and bytes sent but not
// acknowledged by the peer within unacknowledgedLimitMs ending it as well. The connection then
// reports an error like any other that breaks it. Returns false when the system took none of it.

#include <QtGlobal>

namespace TcpKeepAlive
{

constexpr int IdleSeconds = 5;
constexpr int ProbeIntervalSeconds = 1;
constexpr int ProbeCount = 3;

bool Enable(qintptr socketDescriptor, int unacknowledgedLimitMs);

} // namespace TcpKeepAlive
