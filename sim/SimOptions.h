#pragma once

// The command line of quorvane-sim.

#include "SimFaults.h"
#include "SimNetworkServer.h"
#include "SimServer.h"

#include <optional>

#include <QString>
#include <QStringList>

namespace Sim
{

struct Options {
    int First = 1;
    int Last = 16;
    QString BlockDirectory;
    QString LinkPath;
    AnswerTiming Timing;
    FaultSettings Faults;
    TrickleSettings Trickle;
    bool Verbose = false;
    // The line served on a TCP port too (--tcp or --rfc2217), on ListenAddress.
    std::optional<NetworkServer::Kind> Network;
    quint16 NetworkPort = 0;
    QHostAddress ListenAddress = QHostAddress(QHostAddress::LocalHost);
};

struct ParsedOptions {
    enum class Outcome { Run, ShowHelp, Error };
    Outcome Result = Outcome::Run;
    Options Values;
    // The help text (ShowHelp) or what is wrong (Error).
    QString Text;
};

// arguments as QCoreApplication::arguments() gives them, the program name first.
ParsedOptions ParseOptions(const QStringList& arguments);

} // namespace Sim
