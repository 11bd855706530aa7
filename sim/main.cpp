// quorvane-sim: a simulated installation of projectors on a pseudo-terminal.

#include "SimOptions.h"
#include "SimProgram.h"
#include "SimSignals.h"

#include <cstdio>
#include <QCoreApplication>

// The exit code is 0 for help and after SIGINT or SIGTERM, 1 when the start fails, and 2 for bad
// options.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvane-sim"));

    const Sim::ParsedOptions parsed = Sim::ParseOptions(QCoreApplication::arguments());
    switch (parsed.Result) {
    case Sim::ParsedOptions::Outcome::ShowHelp:
        std::fputs(qPrintable(parsed.Text), stdout);
        return 0;
    case Sim::ParsedOptions::Outcome::Error:
        std::fprintf(stderr, "quorvane-sim: %s\nTry 'quorvane-sim --help' for the options.\n",
                     qPrintable(parsed.Text));
        return 2;
    case Sim::ParsedOptions::Outcome::Run:
        break;
    }

    QString error;
    // Declared before program and so destroyed after it: a second SIGINT while program is torn
    // down is still caught instead of killing the process.
    Sim::TerminationSignals termination;
    if (!termination.Install(&error)) {
        std::fprintf(stderr, "quorvane-sim: %s\n", qPrintable(error));
        return 1;
    }
    // A signal caught before the event loop runs waits in the pipe and is delivered once it does.
    QObject::connect(&termination, &Sim::TerminationSignals::Received, &app,
                     [] { QCoreApplication::exit(0); });

    Sim::Program program(parsed.Values);
    if (!program.Start(&error)) {
        std::fprintf(stderr, "quorvane-sim: %s\n", qPrintable(error));
        return 1;
    }
    // The ready signal: whoever started the simulator may open the line now.
    std::printf("%s\n", qPrintable(program.DevicePath()));
    if (!program.NetworkAddress().isEmpty())
        std::printf("%s\n", qPrintable(program.NetworkAddress()));
    // Into a pipe, stdout is fully buffered; without the flush a waiting reader would not get the
    // path while the simulator runs.
    std::fflush(stdout);
    return QCoreApplication::exec();
}
