#include "TcpKeepAlive.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace
{

bool Set(qintptr descriptor, int level, int name, int value)
{
    return setsockopt(int(descriptor), level, name, &value, sizeof value) == 0;
}

} // namespace

bool TcpKeepAlive::Enable(qintptr socketDescriptor, int unacknowledgedLimitMs)
{
    // Keep-alive itself is everywhere; its intervals and the limit for unacknowledged bytes are
    // not, and the system's defaults stand where they are missing.
    if (!Set(socketDescriptor, SOL_SOCKET, SO_KEEPALIVE, 1))
        return false;
#if defined(TCP_KEEPIDLE)
    Set(socketDescriptor, IPPROTO_TCP, TCP_KEEPIDLE, IdleSeconds);
#elif defined(TCP_KEEPALIVE)
    Set(socketDescriptor, IPPROTO_TCP, TCP_KEEPALIVE, IdleSeconds);
#endif
#if defined(TCP_KEEPINTVL)
    Set(socketDescriptor, IPPROTO_TCP, TCP_KEEPINTVL, ProbeIntervalSeconds);
#endif
#if defined(TCP_KEEPCNT)
    Set(socketDescriptor, IPPROTO_TCP, TCP_KEEPCNT, ProbeCount);
#endif
#if defined(TCP_USER_TIMEOUT)
    Set(socketDescriptor, IPPROTO_TCP, TCP_USER_TIMEOUT, unacknowledgedLimitMs);
#else
    Q_UNUSED(unacknowledgedLimitMs);
#endif
    return true;
}
