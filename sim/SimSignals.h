#pragma once

// Turns SIGINT and SIGTERM into a Qt signal on the event loop's thread, through a pipe that the
// signal handler writes one byte into. One instance per process.

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace Sim
{

class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~TerminationSignals() override;

    // Installs the handlers; false, with the reason in *error, when that fails.
    bool Install(QString* error);

signals:
    void Received(int signalNumber);

private:
    void Drain();

    QSocketNotifier* Notifier = nullptr;
};

} // namespace Sim
