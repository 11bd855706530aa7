#pragma once

// The window's port: the line of its port number, taken for this program alone while it is open
// (TLineLock), or, when another program holds that line, the same line through that owner
// (TTunnelPort), so that the window works beside `quorvanectl serve` instead of fighting it for
// the device. Which it is is decided at each opening: a line the owner has let go of is taken
// again at the next one. While this program holds a line, it tells so (LineTaken), so that it can
// serve the line's other programs.

#include "CommPortDriver.h"
#include "ConfiguredCommPortDriver.h"

#include <memory>

class TLineLock;
class TTunnelPort;

class TOwnedLinePort : public CommPortDriver
{
    Q_OBJECT
public:
    // readSettings: as ConfiguredCommPortDriver's; program: this program's name for the owner.
    TOwnedLinePort(ConfiguredCommPortDriver::SettingsReader readSettings, QString program,
                   int receiveGatherMs, QObject* parent = nullptr);
    ~TOwnedLinePort() override;

    void SetPortNumber(int n) override;
    void Open() override;
    bool IsOpen() const override;
    void Write(const QByteArray& bytes) override;
    void Close() override;
    int OpenPortNumber() const override;
    QString OpenDeviceName() const override;

    // While this program holds the line: tells the line's other programs, with the lock, whether
    // it serves them.
    void SetServes(bool serves);
    // The line of the port open now or opening, as LineIdentity names it; empty while closed.
    const QString& Line() const { return LineName; }
    // True while the line is reached through its owner.
    bool ThroughOwner() const { return Tunnel != nullptr; }
    // Through the owner: tells it the block program or scan that this program runs (empty:
    // none); and what another runs on the line, as the owner last told it. One runs at a time.
    void TellRunning(const QString& words);
    QString OwnerBusy() const;

signals:
    // This program holds line now, and lets it go when the port closes (LineReleased).
    void LineTaken(const QString& line);
    void LineReleased();
    // A line of the owner's traffic log, while the line is reached through its owner.
    void OwnerLogLine(const QString& line);
    // What the port holds changed: the line taken or let go, the owner reached or gone.
    void HoldingChanged();

private:
    void Follow(CommPortDriver& port);
    void Release();

    ConfiguredCommPortDriver::SettingsReader ReadSettings;
    const QString Program;
    ConfiguredCommPortDriver* Device;
    TTunnelPort* Tunnel = nullptr;
    std::unique_ptr<TLineLock> Lock;
    QString LineName;
    int PortNumber = 0;
};
