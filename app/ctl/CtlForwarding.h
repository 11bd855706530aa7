#pragma once

// A request handed to the owner of its line (TLineService): it tells the same events as a run
// of its own (TCtlRun), from what the owner reports, so that quorvanectl prints the same text,
// JSON and exit status either way. A request that the owner refuses ends with the reason and
// status 4; an owner that goes before the request is done ends it with status 3.

#include "CtlRequest.h"
#include "DeskSettings.h"
#include "OwnerChannel.h"

#include <QObject>
#include <QString>
#include <QStringList>

class TCtlForwarding : public QObject
{
    Q_OBJECT
public:
    // socketName: the line's socket (TLineLock::SocketName); settings: the desk's settings as
    // this program reads them, which the owner runs the request with; arguments: the command
    // line.
    TCtlForwarding(const QString& socketName, TDeskSettingsOf settings, TCtlRequest request,
                   QStringList arguments, QObject* parent = nullptr);

    // Connects and hands the request over.
    void Start();
    // Asks the owner to end the run early, in order (why: what asked for it).
    void Stop(const QString& why);

signals:
    // As TCtlRun's.
    void Printed(const QString& line);
    void Warned(const QString& text);
    void Progress(const QString& text);
    void Finished(int status);
    // The owner did not take the request: nobody answers on the line's socket (the owner has not
    // begun to serve, or has just ended), or the connection ended before the owner took it.
    // Nothing was run: the line may be tried again.
    void Unreachable(const QString& why);
    // The owner sent the request back, not run, as it ends: the line is soon free.
    void SentBack(const QString& why);

private:
    void Take(const QJsonObject& message);
    void ChannelEnded(const QString& why);
    void Refused(const QString& why);
    void Finish(int status);

    const TDeskSettingsOf Settings;
    const TCtlRequest Request;
    const QStringList Arguments;
    const QString SocketName;
    TOwnerChannel* Channel = nullptr;
    bool HandedOver = false;
    bool Ended = false;
};
