#pragma once

// A request from outside to end the program: SIGTERM, which a session's logout, a system shutdown
// or `kill` sends, and for a console program also SIGINT, which Ctrl-C on its terminal sends. It
// arrives as the Requested signal on the thread that runs the event loop, so that the program can
// end in order (through its window's orderly close, or by ending its run and saying so) rather
// than die where it stands. Windows asks a program to end by closing its windows instead; there
// this object never fires.

#include <QObject>
#include <QString>

class QSocketNotifier;

class TerminationRequest : public QObject
{
    Q_OBJECT
public:
    enum class Catching {
        Termination,             // SIGTERM
        TerminationAndInterrupt, // SIGTERM and SIGINT
    };

    // Catches the signals from now on; one object at a time.
    explicit TerminationRequest(Catching catching = Catching::Termination,
                                QObject* parent = nullptr);
    // Puts back the handling that was in force before.
    ~TerminationRequest() override;
    TerminationRequest(const TerminationRequest&) = delete;
    TerminationRequest& operator=(const TerminationRequest&) = delete;

signals:
    // signalName: the signal that asked, "SIGTERM" or "SIGINT".
    void Requested(const QString& signalName);

private:
    void TakeRequest();

    QSocketNotifier* Notifier = nullptr;
    bool CatchesInterrupt = false;
};
