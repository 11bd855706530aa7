// quorvane-loopback LINK: a serial line with a loopback plug at its far end, for testing a serial
// port driver from outside (the Windows build under Wine, whose programs cannot make
// pseudo-terminals of their own). The line is a pseudo-terminal reached through the link LINK;
// every byte that arrives there goes back as it came. The bytes "\x18HANG UP\x18" then hang the
// line up, as an adapter pulled out: the pseudo-terminal closes, and 100 ms later a new one takes
// its place under the same link, as the adapter plugged in again. Prints LINK once the line is
// ready; ends on SIGTERM or SIGINT.

#include "PseudoTerminal.h"

#include <QByteArray>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

namespace
{

const QByteArray HangUp("\x18HANG UP\x18");
volatile std::sig_atomic_t Ending = 0;

std::unique_ptr<PseudoTerminal> PlugIn(const QString& link)
{
    auto line = std::make_unique<PseudoTerminal>();
    QFile::remove(link);
    if (!line->IsOpen() || !QFile::link(line->SlavePath(), link))
        return nullptr;
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvane-loopback LINK\n");
        return 2;
    }
    const QString link = QString::fromLocal8Bit(argv[1]);
    std::signal(SIGTERM, [](int) { Ending = 1; });
    std::signal(SIGINT, [](int) { Ending = 1; });
    auto line = PlugIn(link);
    if (!line) {
        std::fprintf(stderr, "quorvane-loopback: no pseudo-terminal at %s\n", argv[1]);
        return 1;
    }
    std::printf("%s\n", argv[1]);
    std::fflush(stdout);

    QByteArray recent; // the last bytes, to find HangUp across reads
    while (!Ending) {
        pollfd readable{line->MasterFd(), POLLIN, 0};
        if (::poll(&readable, 1, 100) <= 0)
            continue;
        if (!(readable.revents & POLLIN)) {
            // Nobody has the line open: a closed pseudo-terminal tells that at every poll.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        const QByteArray bytes = line->ReadAvailable();
        line->Write(bytes);
        recent = (recent + bytes).right(2 * HangUp.size());
        if (recent.contains(HangUp)) {
            line.reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            line = PlugIn(link);
            if (!line)
                return 1;
            recent.clear();
        }
    }
    QFile::remove(link);
    return 0;
}
