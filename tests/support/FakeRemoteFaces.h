#pragma once

// Test doubles of the network faces' library (remote/RemoteFaces.h), for the owner's side: faces
// that listen nowhere and keep what they were asked (where to listen, each new secret, each
// closing), with clients and wrong secrets that a test sets; a desk that refuses every request
// and keeps its log lines; and the library's entry, which makes such faces and counts them.

#include "RemoteFaces.h"

#include <QStringList>

template <typename TFace> class TFakeFaceOf : public TFace
{
public:
    QList<TRemoteListen> Listens; // each Listen, in order
    QStringList Secrets;          // each NewSecret, in order
    int Closes = 0;
    // The next Listen fails with these words, when not empty.
    QString ListenFailure;
    QList<TRemoteClient> ClientList;
    int Wrong = 0;
    std::function<void()> Changed;

    bool Listen(const TRemoteListen& listen, QString* why) override
    {
        Listens.append(listen);
        if (!ListenFailure.isEmpty()) {
            *why = ListenFailure;
            Up = false;
            return false;
        }
        Up = true;
        return true;
    }
    void Close() override
    {
        ++Closes;
        Up = false;
    }
    bool IsListening() const override { return Up; }
    void NewSecret(const QString& secret) override
    {
        Secrets.append(secret);
        ClientList.clear();
    }
    QList<TRemoteClient> Clients() const override { return ClientList; }
    int WrongSecrets() const override { return Wrong; }
    void SetChanged(std::function<void()> changed) override { Changed = std::move(changed); }
    // Tells the owner that clients or wrong secrets changed, as a face does.
    void TellChanged()
    {
        if (Changed)
            Changed();
    }

private:
    bool Up = false;
};

class TFakeRemoteServer : public TFakeFaceOf<TRemoteServer>
{
public:
    QString PageAddress() const override
    {
        if (Listens.isEmpty())
            return QString();
        const TRemoteListen& at = Listens.constLast();
        return QStringLiteral("http://%1:%2/").arg(at.host).arg(at.port);
    }
};

using TFakePjlinkServer = TFakeFaceOf<TPjlinkServer>;

class TFakeRemoteDesk : public TRemoteDesk
{
public:
    QStringList Logged;

    TStart Start(const QJsonObject&, const QString&, TEvents) override
    {
        return TStart{0, TStart::Refusal::Busy, QJsonObject()};
    }
    void Stop(int, const QString&) override {}
    void Forget(int) override {}
    QJsonObject Status() const override { return QJsonObject(); }
    std::optional<bool> BeamLastSet(int) const override { return std::nullopt; }
    void Log(const QString& line) override { Logged.append(line); }
};

class TFakeRemoteFaces : public IRemoteFaces
{
public:
    // The faces made last; null before.
    TFakeRemoteServer* Server = nullptr;
    TFakePjlinkServer* Pjlink = nullptr;
    QStringList QrTexts; // each text asked for as a QR code

    std::unique_ptr<TRemoteServer> MakeRemoteServer(TRemoteDesk&) override
    {
        auto server = std::make_unique<TFakeRemoteServer>();
        Server = server.get();
        return server;
    }
    std::unique_ptr<TPjlinkServer> MakePjlinkServer(TRemoteDesk&) override
    {
        auto pjlink = std::make_unique<TFakePjlinkServer>();
        Pjlink = pjlink.get();
        return pjlink;
    }
    // A code of 21 x 21 modules in stripes that follow the text's length, so that another text
    // draws another code.
    QList<bool> QrModules(const QString& text, int* width) override
    {
        QrTexts.append(text);
        *width = 21;
        QList<bool> modules;
        for (int i = 0; i < 21 * 21; ++i)
            modules.append((i / 21 + i % 21 + text.size()) % 3 == 0);
        return modules;
    }
};
