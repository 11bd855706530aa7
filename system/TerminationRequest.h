#pragma once

// A request from outside to end the program: SIGTERM, which a session's logout, a system shutdown
// or `kill` sends. It arrives as the Requested signal on the thread that runs the event loop, so
// that the program can end through its window's orderly close rather than die where it stands.
// Windows asks a program to end by closing its windows instead; there this object never fires.

#include <QObject>

class QSocketNotifier;

class TerminationRequest : public QObject
{
    Q_OBJECT
public:
    // Catches SIGTERM from now on; one object at a time.
    explicit TerminationRequest(QObject* parent = nullptr);
    // Puts back the handling that was in force before.
    ~TerminationRequest() override;
    TerminationRequest(const TerminationRequest&) = delete;
    TerminationRequest& operator=(const TerminationRequest&) = delete;

signals:
    void Requested();

private:
    void TakeRequest();

    QSocketNotifier* Notifier = nullptr;
};
