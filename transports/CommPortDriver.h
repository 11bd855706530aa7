#pragma once

// The serial component the main window talks to: select a port number, open, is-open test, write,
// and the data event. The window depends on this interface only, so that a unit test can put a
// double behind it; SerialCommPortDriver is the real one over QSerialPort.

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
    // Opens the selected port with the line settings; false (and closed) when it fails.
    virtual bool Open() = 0;
    virtual bool IsOpen() const = 0;
    // An opening that takes time (a connection to a network serial server being made): neither
    // open nor failed yet. Open() returns false meanwhile; once the opening has ended, the next
    // Open() reports how: true, or false for an opening that failed. Ports that open at once are
    // never in this state.
    virtual bool IsOpening() const { return false; }
    // Hands every byte to the port. The result is not reported.
    virtual void Write(const QByteArray& bytes) = 0;
    virtual void Close() = 0;
    // The port number and the device of the open port; 0 and empty while closed.
    virtual int OpenPortNumber() const = 0;
    virtual QString OpenDeviceName() const = 0;
    // Why the last opening failed, naming the device; empty when none failed or the port cannot
    // tell.
    virtual QString OpenFailure() const { return {}; }

signals:
    // Bytes received, 1..2048 at a time, every byte once and in order, on the window's thread.
    void ReceiveData(const QByteArray& chunk);
    // The open port's device went away (an adapter pulled out); the port is closed already.
    void DeviceLost(const QString& reason);
    // Something about the open port worth telling that does not end it, naming the device: bytes
    // received and dropped, a line setting that the device reports otherwise than asked.
    void Notice(const QString& text);
};
