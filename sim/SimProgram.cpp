/*
 * Builds the simulator in two stages. The constructor makes the projectors and connects their
 * signals, and Start then loads stored blocks, opens the pseudo-terminal, makes the optional link
 * and starts whatever serves the line. The server, the trickle and the network side all work on
 * that one pseudo-terminal, so it has to be open before them. A block stored while running is
 * written back to the path from which the next start loads it.
 */
#include "SimProgram.h"

#include "SimBlockFile.h"
#include "SimNetworkServer.h"
#include "SimServer.h"
#include "SimTrickle.h"

#include <cstdio>
#include <QFile>

namespace Sim
{

Program::Program(const Options& options, QObject* parent)
    : QObject(parent), Settings(options), Line(options.First, options.Last, options.Faults)
{
    if (Settings.Verbose)
        connect(&Line, &ProjectorLine::Trace, this, &Program::Report);
    // Without a block directory nothing is saved, and written blocks last only as long as the
    // process.
    if (!Settings.BlockDirectory.isEmpty())
        connect(&Line, &ProjectorLine::BlockStored, this, &Program::SaveBlock);
}

// Defined here because the header only forward-declares the types that the unique_ptr members
// delete.
Program::~Program() = default;

bool Program::Start(QString* error)
{
    // Blocks load first, so an unreadable one stops the start before a device exists.
    if (!LoadBlocks(error) || !Pty.Open(error))
        return false;
    if (!Settings.LinkPath.isEmpty() && !Link.Create(Pty.DevicePath(), Settings.LinkPath, error))
        return false;
    Server = std::make_unique<LineServer>(Pty, Line, Settings.Timing, Settings.Faults.Seed);
    if (Settings.Verbose)
        connect(Server.get(), &LineServer::Traffic, this, &Program::Report);
    if (Settings.Trickle.IntervalMs > 0) {
        Noise = std::make_unique<Trickle>(Pty, Settings.Trickle, Settings.Faults.Seed);
        if (Settings.Verbose)
            connect(Noise.get(), &Trickle::Traffic, this, &Program::Report);
    }
    if (Settings.Network) {
        Network = std::make_unique<NetworkServer>(*Settings.Network, Pty.DevicePath());
        connect(Network.get(), &NetworkServer::Report, this, &Program::Report);
        if (!Network->Listen(Settings.ListenAddress, Settings.NetworkPort, error))
            return false;
    }
    return true;
}

QString Program::NetworkAddress() const
{
    return Network ? Network->Address() : QString();
}

bool Program::LoadBlocks(QString* error)
{
    if (Settings.BlockDirectory.isEmpty())
        return true;
    for (int address = Settings.First; address <= Settings.Last; ++address) {
        for (const int source : kSources) {
            const QString path = BlockFile::Path(Settings.BlockDirectory, address, source);
            // A missing file is no error: the projector keeps its power-up block.
            if (!QFile::exists(path))
                continue;
            const auto block = BlockFile::Read(path, error);
            if (!block)
                return false;
            Line.Find(address)->SetBlock(source, *block);
            Report(QStringLiteral("projector %1, source %2: block from %3")
                       .arg(address)
                       .arg(source)
                       .arg(path));
        }
    }
    return true;
}

void Program::SaveBlock(int address, int source)
{
    const QString path = BlockFile::Path(Settings.BlockDirectory, address, source);
    QString error;
    // A failed save is printed even without Verbose, and the simulator carries on.
    if (!BlockFile::Write(path, Line.Find(address)->Block(source), &error))
        std::fprintf(stderr, "quorvane-sim: cannot save a block: %s\n", qPrintable(error));
    else
        Report(QStringLiteral("projector %1, source %2: block saved to %3")
                   .arg(address)
                   .arg(source)
                   .arg(path));
}

void Program::Report(const QString& text) const
{
    if (Settings.Verbose)
        std::fprintf(stderr, "quorvane-sim: %s\n", qPrintable(text));
}

} // namespace Sim
