#include "WindowFaces.h"

struct TWindowFaces::TFaceState {
    TFaceState(TSecretKind kind, const QString& fileName, const char* name)
        : secretFile(kind, fileName), name(name)
    {
    }
    const TSecretFile secretFile;
    const char* const name; // for the day's log: "remote page"
    std::unique_ptr<TRemoteFace> face;
    QString secret;
    QString problem;
    // Where the face listens now, "127.0.0.1 8090"; empty while it does not.
    QString listeningAt;
};

TWindowFaces::TWindowFaces(TLoader load, TRemoteDesk& desk, TRemoteSecretFiles files,
                             QObject* parent)
    : QObject(parent), Load(std::move(load)), Desk(desk),
      Kept(ReadRemoteSettings(*OpenRemoteSettings())),
      Page(std::make_unique<TFaceState>(AccessCode, files.accessCode, "remote page")),
      Pjlink(std::make_unique<TFaceState>(PjlinkPassword, files.pjlinkPassword, "PJLink"))
{
}

TWindowFaces::~TWindowFaces()
{
    for (TFaceState* state : {Page.get(), Pjlink.get()}) {
        if (state->face)
            state->face->Close();
    }
}

TWindowFaces::TFaceState& TWindowFaces::State(TFace face)
{
    return face == TFace::Page ? *Page : *Pjlink;
}

const TWindowFaces::TFaceState& TWindowFaces::State(TFace face) const
{
    return face == TFace::Page ? *Page : *Pjlink;
}

void TWindowFaces::Keep()
{
    WriteRemoteSettings(*OpenRemoteSettings(), Kept);
}

void TWindowFaces::SetLineHeld(bool held, const QString& holder)
{
    Held = held;
    Holder = held ? QString() : holder;
    Apply(TFace::Page);
    Apply(TFace::Pjlink);
    emit Changed();
}

void TWindowFaces::SetServed(TFace face, bool on)
{
    (face == TFace::Page ? Kept.ServePage : Kept.ServePjlink) = on;
    Keep();
    Apply(face);
    emit Changed();
}

bool TWindowFaces::Served(TFace face) const
{
    return face == TFace::Page ? Kept.ServePage : Kept.ServePjlink;
}

void TWindowFaces::SetPageListen(const QString& host, quint16 port)
{
    if (host == Kept.PageHost && port == Kept.PagePort)
        return;
    Kept.PageHost = host;
    Kept.PagePort = port;
    Keep();
    Apply(TFace::Page);
    Apply(TFace::Pjlink);
    emit Changed();
}

void TWindowFaces::SetPjlinkBasePort(quint16 port)
{
    if (port == Kept.PjlinkBasePort)
        return;
    Kept.PjlinkBasePort = port;
    Keep();
    Apply(TFace::Pjlink);
    emit Changed();
}

TRemoteFace* TWindowFaces::MadeFace(TFace face)
{
    TFaceState& state = State(face);
    if (state.face)
        return state.face.get();
    if (!Faces) {
        QString why;
        Faces = Load(&why);
        if (!Faces) {
            state.problem = QStringLiteral("The network faces cannot be loaded: %1").arg(why);
            return nullptr;
        }
    }
    if (face == TFace::Page)
        state.face = Faces->MakeRemoteServer(Desk);
    else
        state.face = Faces->MakePjlinkServer(Desk);
    state.face->SetChanged([this] { emit Changed(); });
    return state.face.get();
}

TRemoteListen TWindowFaces::ListenOf(TFace face) const
{
    const bool page = face == TFace::Page;
    return TRemoteListen{Kept.PageHost, page ? Kept.PagePort : Kept.PjlinkBasePort,
                         State(face).secret};
}

void TWindowFaces::Apply(TFace face)
{
    TFaceState& state = State(face);
    state.problem.clear();
    if (!Served(face) || !Held) {
        state.listeningAt.clear();
        if (state.face && state.face->IsListening()) {
            state.face->Close();
            Desk.Log(QStringLiteral("[remote] %1 closed").arg(QLatin1String(state.name)));
        }
        return;
    }
    TRemoteFace* made = MadeFace(face);
    if (!made)
        return;
    if (state.secret.isEmpty()) {
        QString why;
        state.secret = state.secretFile.Read(&why);
        if (state.secret.isEmpty()) {
            state.problem = why;
            made->Close();
            return;
        }
    }
    const TRemoteListen listen = ListenOf(face);
    const QString at = QStringLiteral("%1 %2").arg(listen.host).arg(listen.port);
    if (made->IsListening() && at == state.listeningAt)
        return;
    state.listeningAt.clear();
    if (QString why; !made->Listen(listen, &why)) {
        state.problem = why;
        Desk.Log(QStringLiteral("[remote] %1 cannot listen: %2")
                     .arg(QLatin1String(state.name), why));
        return;
    }
    state.listeningAt = at;
    Desk.Log(QStringLiteral("[remote] %1 listening on %2 port %3")
                 .arg(QLatin1String(state.name), listen.host)
                 .arg(listen.port));
}

bool TWindowFaces::Listening(TFace face) const
{
    const TFaceState& state = State(face);
    return state.face && state.face->IsListening();
}

QString TWindowFaces::Problem(TFace face) const
{
    return State(face).problem;
}

QString TWindowFaces::Secret(TFace face) const
{
    return State(face).secret;
}

QList<TRemoteClient> TWindowFaces::Clients(TFace face) const
{
    return Listening(face) ? State(face).face->Clients() : QList<TRemoteClient>();
}

int TWindowFaces::WrongSecrets(TFace face) const
{
    const TFaceState& state = State(face);
    return state.face ? state.face->WrongSecrets() : 0;
}

bool TWindowFaces::NewSecret(TFace face)
{
    TFaceState& state = State(face);
    QString why;
    const QString secret = state.secretFile.Renew(&why);
    if (secret.isEmpty()) {
        state.problem = why;
        emit Changed();
        return false;
    }
    state.secret = secret;
    if (state.face)
        state.face->NewSecret(secret);
    Desk.Log(QStringLiteral("[remote] %1: a new secret was made; every session ended")
                 .arg(QLatin1String(state.name)));
    // A face that could not start for want of its secret may start now.
    if (!Listening(face))
        Apply(face);
    emit Changed();
    return true;
}

QString TWindowFaces::PageAddress() const
{
    if (!Listening(TFace::Page))
        return QString();
    return static_cast<const TRemoteServer*>(Page->face.get())->PageAddress();
}

QList<bool> TWindowFaces::QrModules(const QString& text, int* width) const
{
    if (!Faces) {
        *width = 0;
        return {};
    }
    return Faces->QrModules(text, width);
}
