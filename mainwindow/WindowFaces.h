#pragma once

// The window's network faces, as the operator switches them in "Tools", "Remote access...": the
// remote page with its HTTP interface, and PJLink. This holds their settings (the user's own,
// RemoteSettings.h), their secrets (SecretFile.h) and the faces themselves, which come from the
// faces' library, loaded only when a face is first switched on, and ask the window's desk.
// A face serves only while the window holds its line; when another program holds it, that
// program serves the line's faces, and the window's stay closed, whatever their switches say.
// PJLink listens on the address chosen for the remote page.

#include "RemoteFaces.h"
#include "RemoteSettings.h"
#include "SecretFile.h"

#include <functional>
#include <memory>
#include <QObject>

// The files of the faces' secrets.
struct TRemoteSecretFiles {
    QString accessCode = TSecretFile::AccessCodeFile();
    QString pjlinkPassword = TSecretFile::PjlinkPasswordFile();
};

class TWindowFaces : public QObject
{
    Q_OBJECT
public:
    // The faces' library, or null, with why in words, when it cannot be loaded.
    using TLoader = std::function<IRemoteFaces*(QString* why)>;
    enum class TFace { Page, Pjlink };

    // desk must outlive this.
    TWindowFaces(TLoader load, TRemoteDesk& desk, TRemoteSecretFiles files = {},
                  QObject* parent = nullptr);
    ~TWindowFaces() override;

    const TRemoteSettings& Settings() const { return Kept; }

    // Whether the window holds its line now; when it does not, holder names the program that
    // does ("quorvanectl serve (process 9849)"), or is empty while no one holds it (the port is
    // not open). The faces listen only while the window holds the line.
    void SetLineHeld(bool held, const QString& holder = QString());
    bool LineHeld() const { return Held; }
    const QString& LineHolder() const { return Holder; }

    // The operator's switch of a face, kept for the user; the face listens while it is on and
    // the window holds its line.
    void SetServed(TFace face, bool on);
    bool Served(TFace face) const;
    // Where the remote page listens (PJLink too), and PJLink's first port; a face that listens
    // moves there at once.
    void SetPageListen(const QString& host, quint16 port);
    void SetPjlinkBasePort(quint16 port);

    bool Listening(TFace face) const;
    // Why a face that is switched on does not listen, in words; empty when it listens or is off.
    QString Problem(TFace face) const;
    // The secret that the face asks for; empty until the face was first switched on.
    QString Secret(TFace face) const;
    // The clients of a face that listens; none while it does not.
    QList<TRemoteClient> Clients(TFace face) const;
    int WrongSecrets(TFace face) const;
    // Ends every session of the face and asks for a new secret from now on, written into its
    // file first; false, with the reason in Problem, when it cannot be written.
    bool NewSecret(TFace face);

    // The address that a browser opens to reach the page; empty while the page does not listen.
    QString PageAddress() const;
    // The text as a QR code (IRemoteFaces::QrModules); empty while the library is not loaded.
    QList<bool> QrModules(const QString& text, int* width) const;

signals:
    // Something that the dialog shows has changed: a switch, a face's state, clients, tries.
    void Changed();

private:
    struct TFaceState;
    TFaceState& State(TFace face);
    const TFaceState& State(TFace face) const;
    // Makes the face listen, or closes it, as its switch and the line say.
    void Apply(TFace face);
    // The face made from the library, loaded the first time; null, with the state's problem, when
    // the library cannot be loaded.
    TRemoteFace* MadeFace(TFace face);
    TRemoteListen ListenOf(TFace face) const;
    void Keep();

    TLoader Load;
    IRemoteFaces* Faces = nullptr;
    TRemoteDesk& Desk;
    TRemoteSettings Kept;
    bool Held = false;
    QString Holder;
    std::unique_ptr<TFaceState> Page;
    std::unique_ptr<TFaceState> Pjlink;
};
