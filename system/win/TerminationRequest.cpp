#include "TerminationRequest.h"

#include "ConsoleControl.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace
{

// The object that catches the console's events. The handler's thread reads it under the lock;
// the object, on the event loop's thread, sets and clears it, and tells a waiting handler when it
// is gone.
std::mutex CatcherLock;
std::condition_variable CatcherGone;
TerminationRequest* Catcher = nullptr;

// The event's name for a request; empty for one that is no request to end.
QString ControlName(DWORD controlType)
{
    switch (controlType) {
    case CTRL_C_EVENT:
        return QStringLiteral("Ctrl-C");
    case CTRL_BREAK_EVENT:
        return QStringLiteral("Ctrl-Break");
    case CTRL_CLOSE_EVENT:
        return QStringLiteral("console closed");
    case CTRL_LOGOFF_EVENT:
        return QStringLiteral("log-off");
    case CTRL_SHUTDOWN_EVENT:
        return QStringLiteral("shutdown");
    default:
        return QString();
    }
}

// The events after which the system ends the program as soon as the handler returns.
bool EndsTheProgram(DWORD controlType)
{
    return controlType == CTRL_CLOSE_EVENT || controlType == CTRL_LOGOFF_EVENT ||
           controlType == CTRL_SHUTDOWN_EVENT;
}

} // namespace

BOOL WINAPI OnConsoleControl(DWORD controlType)
{
    const QString name = ControlName(controlType);
    std::unique_lock lock(CatcherLock);
    if (name.isEmpty() || !Catcher)
        return FALSE;
    TerminationRequest* catcher = Catcher;
    // Posted to the event loop's thread, where the object lives.
    QMetaObject::invokeMethod(
        catcher, [catcher, name] { emit catcher->Requested(name); }, Qt::QueuedConnection);
    if (EndsTheProgram(controlType))
        CatcherGone.wait_for(lock, std::chrono::milliseconds(ConsoleClosingBoundMs),
                             [] { return Catcher == nullptr; });
    return TRUE;
}

TerminationRequest::TerminationRequest(Catching catching, QObject* parent)
    : QObject(parent), CatchesInterrupt(catching == Catching::TerminationAndInterrupt)
{
    // A window program is asked to end by its windows' close; only a console program gets the
    // console's events.
    if (!CatchesInterrupt)
        return;
    {
        const std::lock_guard lock(CatcherLock);
        Catcher = this;
    }
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

TerminationRequest::~TerminationRequest()
{
    if (!CatchesInterrupt)
        return;
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    {
        const std::lock_guard lock(CatcherLock);
        Catcher = nullptr;
    }
    CatcherGone.notify_all();
}

void TerminationRequest::EndByTheSignal()
{
    std::_Exit(int(STATUS_CONTROL_C_EXIT));
}
