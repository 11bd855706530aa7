#pragma once

// The command line of quorvane-sim.

#include "SimFaults.h"
#include "SimServer.h"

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
    bool Verbose = false;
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
