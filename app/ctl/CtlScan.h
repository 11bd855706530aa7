#pragma once

// The scan of quorvanectl: the engine's scan run (TScanRun) asks addresses 1 to 16 which source
// they are on, ticked once per send tick period as the window ticks it; this tells each address's
// answer as soon as the scan is done with it, and how the scan ended.
//
//   address 2: answered, source 93
//   address 5: no answer
//   {"command":"scan","projector":2,"result":"answered","source":93}

#include <QByteArray>
#include <QObject>
#include <QString>

class TLine;
class TScanRun;

class TCtlScan : public QObject
{
    Q_OBJECT
public:
    // tickMs: the line's send tick period.
    TCtlScan(TLine& line, int tickMs, QObject* parent = nullptr);

    // Scans until the scan ends; returns the exit status: done when every address was asked, the
    // port unavailable when the port failed before a question went out, else not all done.
    int Run();
    // Ends the scan once the address in hand is done with (why: what asked for it); its closing
    // line says why.
    void Stop(const QString& why);

signals:
    // Where the scan stands, for the progress line.
    void Doing(const QString& text);
    // One address's answer, for people and as JSON; for an address that the scan did not come to
    // (it was stopped, or the port failed), as JSON only, line being empty.
    void AddressResult(const QString& line, const QByteArray& json);
    // The scan has ended: the closing line for people, without the program's name, and as JSON.
    void Closing(const QString& line, const QByteArray& json);

private:
    TLine& Line;
    const int TickMs;
    // The scan while it runs.
    TScanRun* Current = nullptr;
    QString StopReason;
};
