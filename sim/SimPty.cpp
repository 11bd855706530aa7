/*
 * Sets up a raw pseudo-terminal and moves bytes through its master end without blocking. Open must
 * succeed before reading or writing; what it had opened when it failed part-way is closed by the
 * destructor. Reading and writing both retry when a signal interrupts the call.
 */
#include "SimPty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace Sim
{
namespace
{

QString SystemError(const char* call)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(call),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

PseudoTerminal::~PseudoTerminal()
{
    if (HeldDevice >= 0)
        ::close(HeldDevice);
    if (Master >= 0)
        ::close(Master);
}

bool PseudoTerminal::Open(QString* error)
{
    Master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Master < 0) {
        *error = SystemError("posix_openpt");
        return false;
    }
    char name[128];
    // The device can be opened only after grantpt and unlockpt, so these come before the open
    // below.
    if (::grantpt(Master) != 0 || ::unlockpt(Master) != 0 ||
        ::ptsname_r(Master, name, sizeof name) != 0) {
        *error = SystemError("pseudo-terminal set-up");
        return false;
    }
    // Serves to make the line raw and to keep the device open; no bytes are read or written
    // through it here.
    HeldDevice = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (HeldDevice < 0) {
        *error = SystemError("open");
        return false;
    }
    termios settings{};
    if (::tcgetattr(HeldDevice, &settings) != 0) {
        *error = SystemError("tcgetattr");
        return false;
    }
    ::cfmakeraw(&settings);
    if (::tcsetattr(HeldDevice, TCSANOW, &settings) != 0) {
        *error = SystemError("tcsetattr");
        return false;
    }
    Path = QString::fromLocal8Bit(name);
    return true;
}

QByteArray ReadAvailable(int descriptor)
{
    QByteArray received;
    char buffer[4096];
    // Ends at end of file or on any error but EINTR; on a non-blocking descriptor that includes
    // having nothing left to read.
    for (;;) {
        const ssize_t n = ::read(descriptor, buffer, sizeof buffer);
        if (n > 0)
            received.append(buffer, n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return received;
    }
}

QByteArray PseudoTerminal::ReadAvailable()
{
    return Sim::ReadAvailable(Master);
}

qsizetype PseudoTerminal::WriteSome(const QByteArray& bytes)
{
    for (;;) {
        const ssize_t n = ::write(Master, bytes.constData(), size_t(bytes.size()));
        if (n >= 0)
            return n;
        // A full buffer also ends here with 0 taken, so the caller has to keep the bytes and offer
        // them again.
        if (errno != EINTR)
            return 0;
    }
}

} // namespace Sim
