#include "TerminationRequest.h"

#include <csignal>
#include <cstdlib>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

namespace
{

// The signal handler only writes the signal's number, one byte, into this pair; the event loop
// reads it at the other end. Nothing else is safe to do inside a signal handler.
int RequestPipe[2] = {-1, -1};
struct sigaction PreviousTermination {
};
struct sigaction PreviousHangUp {
};
struct sigaction PreviousInterrupt {
};

extern "C" void OnTerminationSignal(int signalNumber)
{
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(RequestPipe[0], &byte, 1);
}

QString SignalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("SIGTERM");
    }
}

} // namespace

TerminationRequest::TerminationRequest(Catching catching, QObject* parent)
    : QObject(parent), CatchesInterrupt(catching == Catching::TerminationAndInterrupt)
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
    ::sigaction(SIGTERM, &action, &PreviousTermination);
    ::sigaction(SIGHUP, &action, &PreviousHangUp);
    if (CatchesInterrupt)
        ::sigaction(SIGINT, &action, &PreviousInterrupt);
}

TerminationRequest::~TerminationRequest()
{
    if (!Notifier)
        return;
    ::sigaction(SIGTERM, &PreviousTermination, nullptr);
    ::sigaction(SIGHUP, &PreviousHangUp, nullptr);
    if (CatchesInterrupt)
        ::sigaction(SIGINT, &PreviousInterrupt, nullptr);
    delete Notifier;
    ::close(RequestPipe[0]);
    ::close(RequestPipe[1]);
    RequestPipe[0] = RequestPipe[1] = -1;
}

void TerminationRequest::EndByTheSignal()
{
    const int signalNumber = LatestSignal != 0 ? LatestSignal : SIGTERM;
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
    // Only where the signal is blocked would the program still be here.
    std::_Exit(128 + signalNumber);
}

void TerminationRequest::TakeRequest()
{
    char byte = 0;
    if (::read(RequestPipe[1], &byte, 1) != 1)
        return;
    LatestSignal = byte;
    emit Requested(SignalName(byte));
}
