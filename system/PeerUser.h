#pragma once

// Whether the program at the other end of a local socket runs as this program's user. The owner
// of a line serves only its own user: its socket is closed to others already (its directory, or
// the pipe's access list), and this asks the system again for each connection.

#include <QtGlobal>

bool PeerIsThisUser(qintptr socketDescriptor);
