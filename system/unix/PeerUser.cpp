#include "PeerUser.h"

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#if defined(Q_OS_LINUX)
bool PeerIsThisUser(qintptr socketDescriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == ::geteuid();
}
#else
bool PeerIsThisUser(qintptr socketDescriptor)
{
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(int(socketDescriptor), &uid, &gid) == 0 && uid == ::geteuid();
}
#endif
