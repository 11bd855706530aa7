#pragma once

// The serial component the main window talks to: select a port number, open, is-open test, write,
// and the events of the port. The window depends on this interface only, so that a unit test can
// put a double behind it; CreateCommPortDriver (CommPortDrivers.h) makes the real ones.

#include <QByteArray>
#include <QObject>
#include <QString>

class CommPortDriver : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~CommPortDriver() override = default;

    // Port n (1..16) is "COMn"; takes effect at the next Open, only while closed.
    virtual void SetPortNumber(int n) = 0;
    // Starts opening the selected port with the line settings. The opening ends in exactly one of
    // Opened() and OpenFailed(reason). A port that opens or fails at once (a serial device on
    // Linux, an address that is not one) emits before Open() returns; one whose opening takes
    // time (a connection to a network serial server, a serial device on Windows) emits later, on
    // the window's thread, and the window goes on meanwhile. Open() while open or opening does
    // nothing.
    virtual void Open() = 0;
    virtual bool IsOpen() const = 0;
    // Hands every byte to the open port. The result is not reported; while closed nothing happens.
    virtual void Write(const QByteArray& bytes) = 0;
    // Closes the port, or ends an opening under way, which then emits nothing. A receiver of the
    // port's signals may close it, but not delete it there: deleteLater() does.
    virtual void Close() = 0;
    // The port number and the device of the open port; 0 and empty while closed.
    virtual int OpenPortNumber() const = 0;
    virtual QString OpenDeviceName() const = 0;

signals:
    // The opening ended with the port open.
    void Opened();
    // The opening ended without a port; reason names the device, for example
    // "/dev/ttyUSB0: Permission denied".
    void OpenFailed(const QString& reason);
    // Bytes received, 1..2048 at a time, every byte once and in order, on the window's thread.
    void ReceiveData(const QByteArray& chunk);
    // The open port's device went away (an adapter pulled out); the port is closed already.
    void DeviceLost(const QString& reason);
    // Something about the open port worth telling that does not end it, naming the device: bytes
    // received and dropped, a line setting that the device reports otherwise than asked.
    void Notice(const QString& text);
};
