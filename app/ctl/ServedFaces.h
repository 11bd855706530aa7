#pragma once

// The network faces that `quorvanectl serve` serves beside its line when its options ask for
// them: the remote page with its HTTP interface (--listen HOST:PORT, the access code from
// --code-file or the user's default file) and PJLink (--pjlink BASEPORT, the password from
// --pjlink-password-file or the default file). Their library is loaded only then. A face that
// cannot start ends the serve before it serves: the operator asked for it.

#include "CtlRequest.h"
#include "RemoteFaces.h"

#include <memory>
#include <QString>
#include <QStringList>

class TServedFaces
{
public:
    ~TServedFaces();

    // Starts the faces that the request asks for on desk, which must outlive them; false, with
    // why in words, when one of them cannot start.
    bool Start(const TCtlRequest& request, TRemoteDesk& desk, QString* why);
    // What the operator is told of them: where they listen and where their secrets are, never
    // the secrets.
    const QStringList& Told() const { return Lines; }
    // Takes no more requests or connections.
    void Close();

private:
    std::unique_ptr<TRemoteServer> Server;
    std::unique_ptr<TPjlinkServer> Pjlink;
    QStringList Lines;
};
