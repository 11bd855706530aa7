#pragma once

// A stand-in for the serial port in tests of the line and the window: it records what is done with
// the port, and lets the test play the projectors' side of the line. It keeps the port's contract
// (CommPortDriver.h) as the real drivers do, which the contract test holds it to.

#include "CommPortDriver.h"

#include <QByteArrayList>
#include <QList>

class FakeCommPortDriver : public CommPortDriver
{
public:
    using CommPortDriver::CommPortDriver;

    // How the port behaves.
    bool openSucceeds = true;
    QString openFailure = QStringLiteral("/dev/ttyFAKE0: Permission denied"); // when it fails
    QString device = QStringLiteral("/dev/ttyFAKE0");
    // Open() starts an opening that takes time, as a network port does; the test ends it with
    // EndOpening.
    bool opensLater = false;

    // What the window did with it.
    QList<int> selectedPorts; // every SetPortNumber, in order
    int openAttempts = 0;
    QByteArrayList written; // every Write while open, in order

    void SetPortNumber(int n) override { selectedPorts.append(n); }
    void Open() override
    {
        ++openAttempts;
        if (open || opening)
            return;
        if (opensLater)
            opening = true;
        else
            EndOpening(openSucceeds);
    }
    bool IsOpen() const override { return open; }
    bool IsOpening() const { return opening; }
    void EndOpening(bool succeeded)
    {
        opening = false;
        open = succeeded;
        if (succeeded)
            emit Opened();
        else
            emit OpenFailed(openFailure);
    }
    void Write(const QByteArray& bytes) override
    {
        if (open)
            written.append(bytes);
    }
    void Close() override
    {
        open = false;
        opening = false;
    }
    int OpenPortNumber() const override
    {
        return open ? selectedPorts.value(selectedPorts.size() - 1) : 0;
    }
    QString OpenDeviceName() const override { return open ? device : QString(); }

    // The projectors' side.
    void Receive(const QByteArray& bytes) { emit ReceiveData(bytes); }
    void PullOut(const QString& reason)
    {
        open = false;
        emit DeviceLost(reason);
    }

private:
    bool open = false;
    bool opening = false;
};
