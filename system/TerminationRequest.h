#pragma once

// A request from outside to end the program: SIGTERM, which a session's logout, a system shutdown
// or `kill` sends, SIGHUP, which a closed terminal or a dropped ssh session sends, and for a
// console program also SIGINT, which Ctrl-C on its terminal sends. It arrives as the Requested
// signal on the thread that runs the event loop, so that the program can end in order (through its
// window's orderly close, or by ending its run and saying so) rather than die where it stands; a
// program that has been asked once may then end at once, as the signal would have ended it.
// On Windows a console program gets the console's events instead: Ctrl-C, Ctrl-Break, its console
// closed, the user logging off, the system shutting down (win/ConsoleControl.h); a window program
// is asked to end by closing its windows, and there this object never fires.

#include <QObject>
#include <QString>

class QSocketNotifier;

class TerminationRequest : public QObject
{
    Q_OBJECT
public:
    enum class Catching {
        Termination,             // SIGTERM and SIGHUP; nothing on Windows
        TerminationAndInterrupt, // SIGTERM, SIGHUP and SIGINT; the console's events on Windows
    };

    // Catches the signals from now on; one object at a time.
    explicit TerminationRequest(Catching catching = Catching::Termination,
                                QObject* parent = nullptr);
    // Puts back the handling that was in force before.
    ~TerminationRequest() override;
    TerminationRequest(const TerminationRequest&) = delete;
    TerminationRequest& operator=(const TerminationRequest&) = delete;

    // Ends the program now, by the signal of the latest request with its default handling, so that
    // whoever started the program sees it ended by that signal (exit status 130 in a shell after
    // SIGINT, 143 after SIGTERM, 129 after SIGHUP); on Windows with the status that Ctrl-C
    // gives a program that it ends (STATUS_CONTROL_C_EXIT).
    [[noreturn]] void EndByTheSignal();

signals:
    // signalName: the signal that asked, "SIGTERM", "SIGHUP" or "SIGINT", on Windows the event,
    // "Ctrl-C", "Ctrl-Break", "console closed", "log-off" or "shutdown"; once per request.
    void Requested(const QString& signalName);

private:
    bool CatchesInterrupt = false;
#ifdef Q_OS_UNIX
    void TakeRequest();

    QSocketNotifier* Notifier = nullptr;
    int LatestSignal = 0;
#endif
};
