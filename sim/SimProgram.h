#pragma once

// quorvane-sim put together: the projectors of the address range with the blocks of the block
// directory, served on a pseudo-terminal, with the optional link to it and the optional traffic
// log on standard error. Written blocks go back into the block directory.

#include "SimLine.h"
#include "SimLink.h"
#include "SimOptions.h"
#include "SimPty.h"

#include <memory>
#include <QObject>
#include <QString>

namespace Sim
{

class LineServer;
class NetworkServer;
class Trickle;

class Program : public QObject
{
    Q_OBJECT
public:
    explicit Program(const Options& options, QObject* parent = nullptr);
    ~Program() override;

    // Reads the block directory, opens the line and makes the link. False, with the reason in
    // *error, when one of them fails; the program must not serve then.
    bool Start(QString* error);

    QString DevicePath() const { return Pty.DevicePath(); }
    // The address the line is served on too, or empty without --tcp and --rfc2217.
    QString NetworkAddress() const;

private:
    bool LoadBlocks(QString* error);
    void SaveBlock(int address, int source);
    void Report(const QString& text) const;

    Options Settings;
    ProjectorLine Line;
    PseudoTerminal Pty;
    DeviceLink Link;
    std::unique_ptr<LineServer> Server;
    std::unique_ptr<Trickle> Noise;
    std::unique_ptr<NetworkServer> Network;
};

} // namespace Sim
