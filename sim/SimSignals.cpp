/*
 * Little is allowed inside a signal handler, so this one just writes the signal number into a
 * non-blocking pipe. A socket notifier on the read end wakes the event loop, where Drain emits
 * Received for each byte. The pipe is global because a plain handler function has no object to
 * reach it through.
 */
#include "SimSignals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <QSocketNotifier>
#include <unistd.h>

namespace Sim
{
namespace
{

int Pipe[2] = {-1, -1};
constexpr int kHandled[] = {SIGINT, SIGTERM};

extern "C" void WriteSignalToPipe(int signalNumber)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(Pipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::~TerminationSignals()
{
    if (!Notifier)
        return;
    // The handlers go before the pipe: a signal caught after the close would write to a dead or
    // reused descriptor.
    for (const int s : kHandled)
        std::signal(s, SIG_DFL);
    ::close(Pipe[0]);
    ::close(Pipe[1]);
    Pipe[0] = Pipe[1] = -1;
}

bool TerminationSignals::Install(QString* error)
{
    if (::pipe2(Pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        *error = QStringLiteral("pipe2: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    Notifier = new QSocketNotifier(Pipe[0], QSocketNotifier::Read, this);
    connect(Notifier, &QSocketNotifier::activated, this, &TerminationSignals::Drain);
    struct sigaction action {
    };
    action.sa_handler = WriteSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : kHandled) {
        if (::sigaction(s, &action, nullptr) != 0) {
            *error =
                QStringLiteral("sigaction: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            // The pipe and a handler already installed are left to the destructor, which acts
            // because Notifier is set.
            return false;
        }
    }
    return true;
}

void TerminationSignals::Drain()
{
    unsigned char byte = 0;
    while (::read(Pipe[0], &byte, 1) == 1)
        emit Received(byte);
}

} // namespace Sim
