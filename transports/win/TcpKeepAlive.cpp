#include "TcpKeepAlive.h"

// winsock2.h first: the other two build on its types.
#include <winsock2.h>

#include <mstcpip.h>
#include <ws2tcpip.h>

// The Windows SDK's value; MinGW-w64's headers lack the name.
#if !defined(TCP_MAXRT)
#define TCP_MAXRT 5
#endif

bool TcpKeepAlive::Enable(qintptr socketDescriptor, int unacknowledgedLimitMs)
{
    const auto socket = SOCKET(socketDescriptor);
    // Windows takes the idle time and the interval in one call and sends ten probes (from Vista
    // on; the count cannot be set before Windows 10, version 1703).
    tcp_keepalive settings{};
    settings.onoff = 1;
    settings.keepalivetime = ULONG(IdleSeconds * 1000);
    settings.keepaliveinterval = ULONG(ProbeIntervalSeconds * 1000);
    DWORD returned = 0;
    if (WSAIoctl(socket, SIO_KEEPALIVE_VALS, &settings, sizeof settings, nullptr, 0, &returned,
                 nullptr, nullptr) != 0)
        return false;
#if defined(TCP_KEEPCNT)
    const DWORD count = ProbeCount;
    setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, reinterpret_cast<const char*>(&count),
               sizeof count);
#endif
    // The longest time bytes may go unacknowledged, in whole seconds.
    const DWORD seconds = DWORD((unacknowledgedLimitMs + 999) / 1000);
    setsockopt(socket, IPPROTO_TCP, TCP_MAXRT, reinterpret_cast<const char*>(&seconds),
               sizeof seconds);
    return true;
}
