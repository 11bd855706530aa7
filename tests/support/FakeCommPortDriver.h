#pragma once

// A stand-in for the serial port in tests of the line and the window: it records what is done with
// the port, and lets the test play the projectors' side of the line.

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
    QByteArrayList written; // every Write, in order

    void SetPortNumber(int n) override { selectedPorts.append(n); }
    bool Open() override
    {
        ++openAttempts;
        if (opening)
            return false;
        if (failureToReport) {
            failureToReport = false;
            return false;
        }
        if (opensLater) {
            opening = true;
            return false;
        }
        open = openSucceeds;
        return open;
    }
    QString OpenFailure() const override { return openFailure; }
    bool IsOpen() const override { return open; }
    bool IsOpening() const override { return opening; }
    void EndOpening(bool succeeded)
    {
        opening = false;
        open = succeeded;
        failureToReport = !succeeded;
    }
    void Write(const QByteArray& bytes) override { written.append(bytes); }
    void Close() override { open = false; }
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
    bool failureToReport = false;
};
