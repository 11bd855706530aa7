#include "SimOptions.h"

#include "SimLink.h"
#include "SimProjector.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <utility>

namespace Sim
{
namespace
{

const QString kDescription = QStringLiteral(
    "Simulates an installation of up to sixteen projectors on one serial line, served on a\n"
    "pseudo-terminal. The first line on standard output is the line's device path: open it as\n"
    "the serial port (for Quorvane, name it in the settings value PortDevice<n>). The simulator\n"
    "then serves until it gets SIGINT or SIGTERM.\n"
    "\n"
    "With --tcp or --rfc2217 the line is also served on a TCP port, as a serial device server\n"
    "serves it; the second line on standard output is then the address to connect to, for example\n"
    "rfc2217://127.0.0.1:40123.\n"
    "\n"
    "Every projector starts on source 3 with its own source records, blocks and colour values.\n"
    "Exit status: 0 after SIGINT or SIGTERM, 1 when the line cannot be set up, 2 for bad options.");

struct Parser {
    QCommandLineParser Line;
    QCommandLineOption First{"first", "Lowest projector address on the line, 1 to 16 (default 1).",
                             "address", "1"};
    QCommandLineOption Last{"last", "Highest projector address on the line, 1 to 16 (default 16).",
                            "address", "16"};
    QCommandLineOption Blocks{
        "blocks",
        "Directory of block files Projector<address>_Source<3 or 93>.txt (24 lines of 10 hex "
        "bytes). A projector starts with the blocks found there, and a block written over the line "
        "replaces its file. Without this option blocks are kept in memory only.",
        "directory"};
    QCommandLineOption Link{"link",
                            "Make <path> a symbolic link to the line's device as well, replacing "
                            "an older link there; it is removed at exit.",
                            "path"};
    QCommandLineOption Delay{"delay", "Pause before each answer, in milliseconds (default 0).",
                             "ms", "0"};
    QCommandLineOption Seed{"seed",
                            "Seed of the fault dice and piece sizes (default 1): the same seed and "
                            "the same traffic give the same faults.",
                            "n", "1"};
    QCommandLineOption NakRate{"nak-rate",
                               "Share of good frames, 0 to 1, that a projector refuses with NAK "
                               "instead of carrying them out (default 0).",
                               "rate", "0"};
    QCommandLineOption NakBlockData{
        "nak-block-data",
        "Refuse the data of every block write with NAK and store nothing; the head is still "
        "acknowledged."};
    QCommandLineOption LoseAckRate{
        "lose-ack-rate",
        "Share of acknowledgement bytes (ACK or NAK), 0 to 1, lost on the line; the frame is "
        "still carried out and an answer record still follows (default 0).",
        "rate", "0"};
    QCommandLineOption CorruptRate{
        "corrupt-rate",
        "Share of answer records, 0 to 1, sent with a wrong checksum byte (default 0).", "rate",
        "0"};
    QCommandLineOption NoiseRate{
        "noise-rate",
        "Share of answers, 0 to 1, followed by a burst of 1 to 8 random bytes (default 0).", "rate",
        "0"};
    QCommandLineOption Trickle{
        "trickle",
        "Every <ms> milliseconds the line carries random bytes that no projector sent, ACK and NAK "
        "among them, whatever the projectors do (default 0: none).",
        "ms", "0"};
    QCommandLineOption TrickleBytes{
        "trickle-bytes", "The bytes of each burst of --trickle, 1 to 2048 (default 1).", "n", "1"};
    QCommandLineOption Pieces{"pieces", "Send answers in pieces of 1 to 16 bytes with a pause "
                                        "between two pieces."};
    QCommandLineOption PiecePause{
        "piece-pause", "The pause between two pieces with --pieces, in milliseconds (default 30).",
        "ms", "30"};
    QCommandLineOption Silent{"silent",
                              "Addresses whose projectors never answer nor act, separated by "
                              "commas (for example 3,7).",
                              "addresses"};
    QCommandLineOption Verbose{"verbose",
                               "Log every frame received, its handling and every answer sent on "
                               "standard error, and with --rfc2217 the line settings received."};
    QCommandLineOption Tcp{"tcp",
                           "Serve the line on TCP port <port> as well, bytes passed through "
                           "unchanged (0: any free port). One client at a time.",
                           "port"};
    QCommandLineOption Rfc2217{"rfc2217",
                               "Serve the line on TCP port <port> as well, under Telnet COM port "
                               "control (RFC 2217) (0: any free port). One client at a time.",
                               "port"};
    QCommandLineOption Listen{"listen",
                              "The address that --tcp or --rfc2217 listens on (default "
                              "127.0.0.1, this machine only).",
                              "address", "127.0.0.1"};
    QCommandLineOption Help = Line.addHelpOption();

    Parser()
    {
        Line.setApplicationDescription(kDescription);
        Line.addOptions({First, Last, Blocks, Link, Delay, Seed, NakRate, NakBlockData, LoseAckRate,
                         CorruptRate, NoiseRate, Trickle, TrickleBytes, Pieces, PiecePause, Silent,
                         Verbose, Tcp, Rfc2217, Listen});
    }
};

// Collects the first problem found; later reads return defaults.
class Reader
{
public:
    explicit Reader(const QCommandLineParser& line) : Line(line) {}

    // Returns low after a failure so that the caller can go on: --first 17 records a problem and
    // yields 1. Text that is no number leaves ok false and is reported in the same way.
    int Integer(const QCommandLineOption& option, int low, int high)
    {
        bool ok = false;
        const QString text = Line.value(option);
        const int value = text.toInt(&ok);
        if (ok && value >= low && value <= high)
            return value;
        Fail(option, QStringLiteral("a whole number from %1 to %2").arg(low).arg(high), text);
        return low;
    }

    // toUInt() itself refuses what does not fit 32 bits, so no range test is needed: 4294967296 is
    // reported and read as 0.
    quint32 Unsigned(const QCommandLineOption& option)
    {
        bool ok = false;
        const QString text = Line.value(option);
        const quint32 value = text.toUInt(&ok);
        if (!ok)
            Fail(option, QStringLiteral("a whole number from 0 to 4294967295"), text);
        return value;
    }

    double Rate(const QCommandLineOption& option)
    {
        bool ok = false;
        const QString text = Line.value(option);
        const double value = text.toDouble(&ok);
        // Stated as what must hold, so that a NaN, for which both comparisons are false, is
        // refused as well.
        if (ok && value >= 0 && value <= 1)
            return value;
        Fail(option, QStringLiteral("a number from 0 to 1"), text);
        return 0;
    }

    // Spaces around items are dropped and duplicates merge, so "3, 7,3" gives 3 and 7. An empty
    // item is no number, so "3,,7" is refused, and one bad item discards the whole list.
    QSet<int> Addresses(const QCommandLineOption& option)
    {
        QSet<int> addresses;
        if (!Line.isSet(option))
            return addresses;
        for (const QString& item : Line.value(option).split(',')) {
            bool ok = false;
            const int address = item.trimmed().toInt(&ok);
            if (!ok || address < kFirstAddress || address > kLastAddress) {
                Fail(option, QStringLiteral("addresses from 1 to 16 separated by commas"),
                     Line.value(option));
                return {};
            }
            addresses.insert(address);
        }
        return addresses;
    }

    // The first problem wins, and an empty text counts as no problem, so callers can pass on the
    // result of a check without testing it.
    void Check(const QString& problem)
    {
        if (!problem.isEmpty() && Problem.isEmpty())
            Problem = problem;
    }

    QString Problem;

private:
    void Fail(const QCommandLineOption& option, const QString& expected, const QString& text)
    {
        // The three texts go in with one arg() call, so a %1 or %2 typed by the user is shown as
        // typed and not filled in.
        Check(QStringLiteral("--%1 takes %2, not \"%3\"")
                  .arg(option.names().first(), expected, text));
    }

    // A reference: the parser must outlive the Reader, as it does in ParseOptions, where it is
    // declared first.
    const QCommandLineParser& Line;
};

QString DirectoryProblem(const QString& path)
{
    return QFileInfo(path).isDir() ? QString()
                                   : QStringLiteral("--blocks: %1 is not a directory").arg(path);
}

} // namespace

ParsedOptions ParseOptions(const QStringList& arguments)
{
    Parser parser;
    ParsedOptions parsed;
    if (!parser.Line.parse(arguments)) {
        parsed.Result = ParsedOptions::Outcome::Error;
        parsed.Text = parser.Line.errorText();
        return parsed;
    }
    if (parser.Line.isSet(parser.Help)) {
        parsed.Result = ParsedOptions::Outcome::ShowHelp;
        parsed.Text = parser.Line.helpText();
        return parsed;
    }

    Reader read(parser.Line);
    Options& o = parsed.Values;
    o.First = read.Integer(parser.First, kFirstAddress, kLastAddress);
    o.Last = read.Integer(parser.Last, kFirstAddress, kLastAddress);
    o.Timing.DelayMs = read.Integer(parser.Delay, 0, 60000);
    o.Timing.Pieces = parser.Line.isSet(parser.Pieces);
    o.Timing.PiecePauseMs = read.Integer(parser.PiecePause, 0, 60000);
    o.Faults.Seed = read.Unsigned(parser.Seed);
    o.Faults.NakRate = read.Rate(parser.NakRate);
    o.Faults.NakBlockData = parser.Line.isSet(parser.NakBlockData);
    o.Faults.LoseAckRate = read.Rate(parser.LoseAckRate);
    o.Faults.CorruptRate = read.Rate(parser.CorruptRate);
    o.Faults.NoiseRate = read.Rate(parser.NoiseRate);
    o.Faults.Silent = read.Addresses(parser.Silent);
    o.Trickle.IntervalMs = read.Integer(parser.Trickle, 0, 60000);
    o.Trickle.Bytes = read.Integer(parser.TrickleBytes, 1, TrickleSettings::kMaxBytes);
    o.Verbose = parser.Line.isSet(parser.Verbose);
    if (o.First > o.Last)
        read.Check(QStringLiteral("--first %1 lies above --last %2").arg(o.First).arg(o.Last));
    if (parser.Line.isSet(parser.Blocks)) {
        o.BlockDirectory = parser.Line.value(parser.Blocks);
        read.Check(DirectoryProblem(o.BlockDirectory));
    }
    if (parser.Line.isSet(parser.Link)) {
        o.LinkPath = parser.Line.value(parser.Link);
        const QString problem = LinkPathProblem(o.LinkPath);
        read.Check(problem.isEmpty() ? QString() : QStringLiteral("--link: ") + problem);
    }
    if (parser.Line.isSet(parser.Tcp) && parser.Line.isSet(parser.Rfc2217))
        read.Check(QStringLiteral("--tcp and --rfc2217 serve the one line: give one of them"));
    for (const auto& [option, kind] : {std::pair{&parser.Tcp, NetworkServer::Kind::RawTcp},
                                       std::pair{&parser.Rfc2217, NetworkServer::Kind::Rfc2217}}) {
        if (parser.Line.isSet(*option)) {
            o.Network = kind;
            o.NetworkPort = quint16(read.Integer(*option, 0, 65535));
        }
    }
    if (!o.ListenAddress.setAddress(parser.Line.value(parser.Listen)))
        read.Check(QStringLiteral("--listen takes an IPv4 or IPv6 address, not \"%1\"")
                       .arg(parser.Line.value(parser.Listen)));
    if (!parser.Line.positionalArguments().isEmpty())
        read.Check(QStringLiteral("unexpected argument \"%1\"")
                       .arg(parser.Line.positionalArguments().first()));

    if (!read.Problem.isEmpty()) {
        parsed.Result = ParsedOptions::Outcome::Error;
        parsed.Text = read.Problem;
    }
    return parsed;
}

} // namespace Sim
