#pragma once

// A serial device as a port, behind the main window and behind the trial opening of "Serial
// ports...", on the Win32 communications functions: 9600 baud, 8 data bits, no parity, one stop
// bit, no handshake, DTR raised and RTS not.
//
// Nothing here waits on the window's thread:
// - Opening runs on a thread of its own (CreateFile on a serial device may wait, for a modem
//   line or a driver); Opened() or OpenFailed() comes once it ends, never within Open().
// - Receiving is one overlapped ReadFile at a time, its event watched by a QWinEventNotifier, so
//   the program sleeps until bytes arrive. Its time-outs are a read interval of a few
//   milliseconds and no total time-out: a read waits for as long as the line is quiet, and
//   returns as soon as the line has been quiet for the interval after the first byte. Windows
//   documents these time-outs for every serial driver (serial.sys and the USB adapters' drivers
//   take them), and Wine honours them on the devices it maps, pseudo-terminals included.
//   (Wine 8 does not honour the other documented way of "return at once with the first byte",
//   ReadIntervalTimeout and ReadTotalTimeoutMultiplier MAXDWORD with a total constant: its
//   overlapped reads then wait for the whole buffer. Nor does it raise EV_RXCHAR on a
//   pseudo-terminal, which rules out WaitCommEvent.)
// - Writing is overlapped too: the bytes wait in order behind the write under way.
// A read or a write that fails means that the device went away (an adapter pulled out, a line
// hung up): the port closes and tells it at once.

#include "CommPortDriver.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QWinEventNotifier;

class SerialCommPortDriver : public CommPortDriver
{
    Q_OBJECT
public:
    // device: the device text of the port, such as "COM3".
    explicit SerialCommPortDriver(const QString& device, QObject* parent = nullptr);
    ~SerialCommPortDriver() override;

    // The device names the port; the number is only reported back while open.
    void SetPortNumber(int n) override;
    void Open() override;
    bool IsOpen() const override;
    void Write(const QByteArray& bytes) override;
    void Close() override;
    int OpenPortNumber() const override;
    QString OpenDeviceName() const override;

    // Words for an opening that failed with the Win32 error code `error`: what the operator can
    // do about it, and the system's own text after it.
    static QString OpenFailureText(const QString& device, unsigned long error);

private:
    struct Transfer;
    struct Opening;

    bool IsOpening() const;
    void OpeningEnded();
    void StartRead();
    void ReadEnded();
    void StartWrite();
    void WriteEnded();
    // The device went away: close, deliver nothing more, and tell it.
    void Lose(unsigned long error);

    // The port's file handle (a Win32 HANDLE); null while closed.
    void* Handle = nullptr;
    std::unique_ptr<Transfer> Reading;
    std::unique_ptr<Transfer> Writing;
    // Bytes handed to Write while another write was under way.
    QByteArray Waiting;
    // The opening under way, shared with its thread; null when none is.
    std::shared_ptr<Opening> Pending;
    const QString DeviceName;
    int PortNumber = 0;
};
