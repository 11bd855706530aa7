#include "TerminationRequest.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// The signal handler only writes one byte into this pair; the event loop reads it at the other
// end. Nothing else is safe to do inside a signal handler.
int RequestPipe[2] = {-1, -1};
struct sigaction PreviousAction {
};

extern "C" void OnTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(RequestPipe[0], &byte, 1);
}

} // namespace

TerminationRequest::TerminationRequest(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, RequestPipe) != 0)
        return;
    Notifier = new QSocketNotifier(RequestPipe[1], QSocketNotifier::Read, this);
    connect(Notifier, &QSocketNotifier::activated, this, &TerminationRequest::TakeRequest);
    struct sigaction action {
    };
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &PreviousAction);
}

TerminationRequest::~TerminationRequest()
{
    if (!Notifier)
        return;
    ::sigaction(SIGTERM, &PreviousAction, nullptr);
    delete Notifier;
    ::close(RequestPipe[0]);
    ::close(RequestPipe[1]);
    RequestPipe[0] = RequestPipe[1] = -1;
}

void TerminationRequest::TakeRequest()
{
    char byte = 0;
    if (::read(RequestPipe[1], &byte, 1) == 1)
        emit Requested();
}

#else

TerminationRequest::TerminationRequest(QObject* parent) : QObject(parent) {}

TerminationRequest::~TerminationRequest() = default;

void TerminationRequest::TakeRequest() {}

#endif
