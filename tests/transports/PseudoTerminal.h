#pragma once

// A pseudo-terminal pair for serial port tests: the program opens the slave side as its serial
// device, the test plays the far end of the line on the master side.

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

class PseudoTerminal
{
public:
    PseudoTerminal()
    {
        masterFd = posix_openpt(O_RDWR | O_NOCTTY);
        if (masterFd < 0)
            return;
        if (grantpt(masterFd) != 0 || unlockpt(masterFd) != 0) {
            Close();
            return;
        }
        slavePath = QString::fromLocal8Bit(ptsname(masterFd));
        fcntl(masterFd, F_SETFL, fcntl(masterFd, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal() { Close(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool IsOpen() const { return masterFd >= 0; }
    QString SlavePath() const { return slavePath; }
    int MasterFd() const { return masterFd; }

    // Writes all bytes to the line; false when that fails, or when the line takes no byte for
    // `patienceMs` (nobody reads the other side, which may be this very thread).
    bool Write(const QByteArray& bytes, int patienceMs = 5000)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(masterFd, bytes.constData() + done, bytes.size() - done);
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN)
                return false;
            pollfd writable{masterFd, POLLOUT, 0};
            if (::poll(&writable, 1, patienceMs) <= 0)
                return false;
        }
        return true;
    }

    // The bytes that have arrived from the program so far; empty when none.
    QByteArray ReadAvailable()
    {
        QByteArray bytes;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(masterFd, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, n);
        return bytes;
    }

    // The line settings that the program put in force on the slave side.
    termios LineSettings() const
    {
        termios settings{};
        tcgetattr(masterFd, &settings);
        return settings;
    }

    // The far end goes away, as when an adapter is pulled out.
    void Close()
    {
        if (masterFd >= 0)
            ::close(masterFd);
        masterFd = -1;
    }

private:
    int masterFd = -1;
    QString slavePath;
};
