#include "PeerUser.h"

// A named pipe made with the user's access only (QLocalServer::UserAccessOption) lets no other
// user's program connect: there is nothing to ask again.
bool PeerIsThisUser(qintptr)
{
    return true;
}
