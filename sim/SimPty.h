#pragma once

// The simulator's end of a pseudo-terminal. The other end (DevicePath) is the serial device that
// a program opens; it sees the simulated projectors as a serial line.
//
// The line is raw: no echo, no line editing, every byte passes unchanged. The simulator holds the
// device end open itself, so that a program may close and reopen the device as often as it likes
// without the line going away in between.

#include <QByteArray>
#include <QString>

namespace Sim
{

// Everything that can be read from the non-blocking descriptor now (possibly nothing).
QByteArray ReadAvailable(int descriptor);

class PseudoTerminal
{
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // False, with the reason in *error, when no pseudo-terminal could be set up.
    bool Open(QString* error);

    // The device to open, for example /dev/pts/3.
    QString DevicePath() const { return Path; }
    // Non-blocking; readable when the program wrote bytes, writable when answers fit.
    int Descriptor() const { return Master; }

    // Everything the program wrote that is there now (possibly nothing).
    QByteArray ReadAvailable();
    // Writes as much of bytes as fits now; returns how many bytes were taken.
    qsizetype WriteSome(const QByteArray& bytes);

private:
    int Master = -1;
    int HeldDevice = -1;
    QString Path;
};

} // namespace Sim
