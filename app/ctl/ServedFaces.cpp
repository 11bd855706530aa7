#include "ServedFaces.h"

#include "RemoteFacesLoader.h"
#include "SecretFile.h"

#include <QDir>
#include <QJsonObject>

namespace
{

// The secret of a face from the file given, else from the default one.
QString SecretOf(TSecretKind kind, const QString& given, const QString& standard, QString* file,
                 QString* why)
{
    const TSecretFile secret(kind, given.isEmpty() ? standard : given);
    *file = QDir::toNativeSeparators(secret.FileName());
    return secret.Read(why);
}

} // namespace

TServedFaces::~TServedFaces() = default;

bool TServedFaces::Start(const TCtlRequest& request, TRemoteDesk& desk, QString* why)
{
    if (!request.Listen && !request.PjlinkBasePort)
        return true;
    IRemoteFaces* faces = LoadRemoteFaces(why);
    if (!faces)
        return false;
    if (request.Listen) {
        QString file;
        const QString code =
            SecretOf(AccessCode, request.CodeFile, TSecretFile::AccessCodeFile(), &file, why);
        if (code.isEmpty())
            return false;
        Server = faces->MakeRemoteServer(desk);
        if (!Server || !Server->Listen({request.Listen->Host, request.Listen->Port, code}, why)) {
            *why = QStringLiteral("the remote page cannot listen on %1 port %2: %3")
                       .arg(request.Listen->Host)
                       .arg(request.Listen->Port)
                       .arg(Server ? *why : QStringLiteral("the library has no remote server"));
            return false;
        }
        Lines.append(QStringLiteral("the remote page and the HTTP interface at %1, their access "
                                    "code in %2")
                         .arg(Server->PageAddress(), file));
    }
    if (request.PjlinkBasePort) {
        QString file;
        const QString password = SecretOf(PjlinkPassword, request.PjlinkPasswordFile,
                                          TSecretFile::PjlinkPasswordFile(), &file, why);
        if (password.isEmpty())
            return false;
        Pjlink = faces->MakePjlinkServer(desk);
        // PJLink listens where the remote page does, on loopback unless told otherwise.
        const QString host = request.Listen ? request.Listen->Host : TRemoteListen().host;
        if (!Pjlink || !Pjlink->Listen({host, *request.PjlinkBasePort, password}, why)) {
            *why = QStringLiteral("PJLink cannot listen on %1 from port %2: %3")
                       .arg(host)
                       .arg(*request.PjlinkBasePort)
                       .arg(Pjlink ? *why : QStringLiteral("the library has no PJLink"));
            return false;
        }
        const QJsonObject range = desk.Status().value(QLatin1String("range")).toObject();
        const int first = range.value(QLatin1String("first")).toInt();
        const int last = range.value(QLatin1String("last")).toInt();
        Lines.append(QStringLiteral("PJLink for projectors %1..%2 on %3 ports %4..%5, its "
                                    "password in %6")
                         .arg(first)
                         .arg(last)
                         .arg(host)
                         .arg(*request.PjlinkBasePort + first - 1)
                         .arg(*request.PjlinkBasePort + last - 1)
                         .arg(file));
    }
    return true;
}

void TServedFaces::Close()
{
    if (Server)
        Server->Close();
    if (Pjlink)
        Pjlink->Close();
}
