#pragma once

// The owner's desk as the network faces ask it (TRemoteDesk of RemoteFaces.h): a face's request,
// a JSON object, becomes the request that quorvanectl would run (RemoteRequest.h), and runs on
// the owner's line through its line service, under the same rule as every program's request (one
// block program or scan at a time); its results, quorvanectl's JSON objects, go back to the face
// as they come. The owner's settings as they stand when a request comes give its range and its
// block sets: nothing of them comes from the network.
//
// The beam's last switches are followed from the host's start on, whichever face or program
// switches it, so that PJLink can tell them.

#include "BeamStates.h"
#include "DeskSettings.h"
#include "RemoteFaces.h"

#include <functional>
#include <map>
#include <optional>
#include <QObject>
#include <QPointer>

class TCtlRun;
class TLine;
class TLineService;

class TRemoteDeskHost : public QObject, public TRemoteDesk
{
    Q_OBJECT
public:
    // line must outlive the host; settings: the owner's desk settings now.
    TRemoteDeskHost(TLine& line, std::function<TDeskSettingsOf()> settings,
                    QObject* parent = nullptr);
    ~TRemoteDeskHost() override;

    // The service of the line while the owner holds it, which runs the faces' requests; null
    // while the owner does not hold its line (a window whose line another program holds), when
    // every request is refused as busy. A service must outlive its time here.
    void SetService(TLineService* service) { Service = service; }

    TStart Start(const QJsonObject& request, const QString& origin, TEvents events) override;
    void Stop(int run, const QString& why) override;
    void Forget(int run) override;
    QJsonObject Status() const override;
    std::optional<bool> BeamLastSet(int projector) const override;
    void Log(const QString& line) override;

signals:
    // A line for the owner's day's log.
    void Logged(const QString& line);

private:
    struct TRunEvents {
        QPointer<TCtlRun> Run;
        TEvents Events;
        // The last JSON object printed: a projector's result, or, once the run has finished, its
        // closing.
        std::optional<QJsonObject> Held;
    };
    void Connect(TCtlRun& run, int number);
    void Tell(int number, const TRemoteRunEvent& event);
    void Printed(int number, const QString& line);
    void Finished(int number, int status);

    TLineService* Service = nullptr;
    TBeamStates Beams;
    const std::function<TDeskSettingsOf()> Settings;
    std::map<int, TRunEvents> Runs;
    int LastRun = 0;
};
