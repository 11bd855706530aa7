#pragma once

// A network of the process's own (a new user and network namespace, Linux): only its loopback
// interface, which the process may take down as a pulled cable would take a line down. Enter it
// before the process starts its first thread.

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace PrivateNetwork
{

inline bool WriteFile(const char* path, const char* text)
{
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0)
        return false;
    const auto length = ssize_t(std::strlen(text));
    const bool written = ::write(fd, text, size_t(length)) == length;
    ::close(fd);
    return written;
}

// Brings the loopback interface up or takes it down; false when the system refuses.
inline bool SetLoopbackUp(bool up)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool done = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (done) {
        if (up)
            request.ifr_flags = short(request.ifr_flags | IFF_UP);
        else
            request.ifr_flags = short(request.ifr_flags & ~IFF_UP);
        done = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    ::close(fd);
    return done;
}

// Enters a network of its own with the loopback interface up; false where the system does not
// allow an unprivileged process one, and the process then stays in the network it was in.
inline bool Enter()
{
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    // The user namespace first: it gives the rights to make the network namespace, and a failure
    // on the way leaves the process's network as it was.
    if (::unshare(CLONE_NEWUSER) != 0)
        return false;
    char map[64];
    std::snprintf(map, sizeof map, "0 %u 1", unsigned(uid));
    if (!WriteFile("/proc/self/uid_map", map))
        return false;
    WriteFile("/proc/self/setgroups", "deny");
    std::snprintf(map, sizeof map, "0 %u 1", unsigned(gid));
    if (!WriteFile("/proc/self/gid_map", map))
        return false;
    return ::unshare(CLONE_NEWNET) == 0 && SetLoopbackUp(true);
}

} // namespace PrivateNetwork
