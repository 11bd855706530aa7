// The command line of quorvane-sim.

#include "SimOptions.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

using Sim::ParsedOptions;

namespace
{

// "@" in an argument stands for a fresh temporary directory.
QStringList Arguments(const QStringList& arguments, const QString& directory)
{
    // The program name comes first, as in a real argument list; the parser does not treat it as a
    // stray argument.
    QStringList all{QStringLiteral("quorvane-sim")};
    // Each argument is copied before the replacement, because replace changes the string in place.
    // "@/line" becomes a path inside the directory, and arguments without "@" pass unchanged.
    for (const QString& a : arguments)
        all << QString(a).replace('@', directory);
    return all;
}

} // namespace

// The three outcomes of ParseOptions are covered in turn: Run with the values filled in, Error
// with a message in Text, and ShowHelp with the help in Text. Parsing is a plain function call
// that returns its result, so each test needs no more than an argument list and, for paths, a
// temporary directory.
class TestSimOptions : public QObject
{
    Q_OBJECT
private slots:
    void defaults();
    void accepts();
    void networkServer_data();
    void networkServer();
    void refuses_data();
    void refuses();
    void helpNamesEveryOption();
};

void TestSimOptions::defaults()
{
    // The program name alone, so every value checked below is a default.
    const ParsedOptions parsed = Sim::ParseOptions({"quorvane-sim"});
    QCOMPARE(parsed.Result, ParsedOptions::Outcome::Run);
    const Sim::Options& o = parsed.Values;
    // The default range is also the widest one: --first and --last accept 1 to 16.
    QCOMPARE(o.First, 1);
    QCOMPARE(o.Last, 16);
    QVERIFY(o.BlockDirectory.isEmpty() && o.LinkPath.isEmpty());
    QCOMPARE(o.Timing.DelayMs, 0);
    QVERIFY(!o.Timing.Pieces);
    // One sum stands for four rates: as long as none is negative, it is 0 just when each of them
    // is 0. Against 0.0 the tolerance of QCOMPARE shrinks to nothing, so even a tiny rate would
    // fail.
    QCOMPARE(o.Faults.NakRate + o.Faults.LoseAckRate + o.Faults.CorruptRate + o.Faults.NoiseRate,
             0.0);
    QVERIFY(o.Faults.Silent.isEmpty());
    QCOMPARE(o.Trickle.IntervalMs, 0);
    // The size stays at 1, the smallest that --trickle-bytes accepts, even though the interval of
    // 0 is the default.
    QCOMPARE(o.Trickle.Bytes, 1);
    QVERIFY(!o.Faults.NakBlockData);
    QVERIFY(!o.Verbose);
    // Network tests false when neither --tcp nor --rfc2217 is given; otherwise it equals the kind
    // that was chosen.
    QVERIFY(!o.Network);
}

void TestSimOptions::networkServer_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Sim::NetworkServer::Kind>("kind");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("listenAddress");
    QTest::newRow("raw, this machine only by default")
        << QStringList{"--tcp", "4001"} << Sim::NetworkServer::Kind::RawTcp << 4001 << "127.0.0.1";
    // Port 0 is kept as 0 in the parsed values; parsing does not pick a port.
    QTest::newRow("rfc2217, any free port, IPv6 loopback")
        << QStringList{"--rfc2217", "0", "--listen", "::1"} << Sim::NetworkServer::Kind::Rfc2217
        << 0 << "::1";
}

void TestSimOptions::networkServer()
{
    QFETCH(QStringList, arguments);
    QFETCH(Sim::NetworkServer::Kind, kind);
    QFETCH(int, port);
    QFETCH(QString, listenAddress);

    const ParsedOptions parsed = Sim::ParseOptions(QStringList{"quorvane-sim"} + arguments);
    QCOMPARE(parsed.Result, ParsedOptions::Outcome::Run);
    // Checks two things at once: that a network server was asked for and which kind it is.
    QVERIFY(parsed.Values.Network == kind);
    QCOMPARE(int(parsed.Values.NetworkPort), port);
    // Compared as parsed addresses, not as text, so the way an address is spelled does not matter.
    QCOMPARE(parsed.Values.ListenAddress, QHostAddress(listenAddress));
}

void TestSimOptions::accepts()
{
    // The directory must exist while the options are parsed, since --blocks refuses a missing one
    // and --link needs an existing parent. It is removed when the test ends.
    QTemporaryDir dir;
    // The four rates all differ, so a value stored in the wrong field would show. The seed lies
    // above 2147483647, the largest signed 32-bit number, but still fits an unsigned one. The
    // silent list has a blank after its comma, and its 16 lies outside the range 3 to 6 without
    // being refused. The network options are left to networkServer.
    const ParsedOptions parsed = Sim::ParseOptions(Arguments({"--first",
                                                              "3",
                                                              "--last",
                                                              "6",
                                                              "--blocks",
                                                              "@",
                                                              "--link",
                                                              "@/line",
                                                              "--delay",
                                                              "250",
                                                              "--seed",
                                                              "4000000000",
                                                              "--nak-rate",
                                                              "0.25",
                                                              "--nak-block-data",
                                                              "--lose-ack-rate",
                                                              "1",
                                                              "--corrupt-rate",
                                                              "0.5",
                                                              "--noise-rate",
                                                              "0.125",
                                                              "--pieces",
                                                              "--piece-pause",
                                                              "5",
                                                              "--silent",
                                                              "4, 16",
                                                              "--trickle",
                                                              "900",
                                                              "--trickle-bytes",
                                                              "48",
                                                              "--verbose"},
                                                             dir.path()));
    QCOMPARE(parsed.Result, ParsedOptions::Outcome::Run);
    // Text must stay empty on success; should it not, its content is printed as the reason.
    QVERIFY2(parsed.Text.isEmpty(), qPrintable(parsed.Text));
    const Sim::Options& o = parsed.Values;
    QCOMPARE(o.First, 3);
    QCOMPARE(o.Last, 6);
    QCOMPARE(o.BlockDirectory, dir.path());
    QCOMPARE(o.LinkPath, dir.path() + "/line");
    QCOMPARE(o.Timing.DelayMs, 250);
    QVERIFY(o.Timing.Pieces);
    QCOMPARE(o.Timing.PiecePauseMs, 5);
    QCOMPARE(o.Faults.Seed, 4000000000u);
    // 0.25, 0.5 and 0.125 are exact in binary, so no rounding enters these comparisons.
    QCOMPARE(o.Faults.NakRate, 0.25);
    QVERIFY(o.Faults.NakBlockData);
    QCOMPARE(o.Faults.LoseAckRate, 1.0);
    QCOMPARE(o.Faults.CorruptRate, 0.5);
    QCOMPARE(o.Faults.NoiseRate, 0.125);
    QCOMPARE(o.Faults.Silent, (QSet<int>{4, 16}));
    QCOMPARE(o.Trickle.IntervalMs, 900);
    QCOMPARE(o.Trickle.Bytes, 48);
    QVERIFY(o.Verbose);
}

// The message column need only be part of the error text. Some rows give a whole sentence, others
// just enough to show which option was blamed. An "@" in the arguments is replaced by refuses, not
// here.
void TestSimOptions::refuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown option") << QStringList{"--speed", "9600"} << "Unknown option 'speed'";
    QTest::newRow("missing value") << QStringList{"--first"} << "Missing value after '--first'";
    QTest::newRow("address 0") << QStringList{"--first", "0"}
                               << "--first takes a whole number from 1 to 16, not \"0\"";
    QTest::newRow("address 17") << QStringList{"--last", "17"} << "--last takes";
    QTest::newRow("not a number") << QStringList{"--last", "six"} << "not \"six\"";
    // Both numbers are valid alone; it is the comparison of the two that fails.
    QTest::newRow("first above last")
        << QStringList{"--first", "5", "--last", "4"} << "--first 5 lies above --last 4";
    // The "-1" is taken as the value of --delay and refused for its range, not mistaken for
    // another option.
    QTest::newRow("negative delay") << QStringList{"--delay", "-1"} << "--delay takes";
    QTest::newRow("rate above 1") << QStringList{"--nak-rate", "1.5"}
                                  << "--nak-rate takes a number from 0 to 1, not \"1.5\"";
    QTest::newRow("rate not a number")
        << QStringList{"--corrupt-rate", "often"} << "--corrupt-rate takes";
    QTest::newRow("negative seed") << QStringList{"--seed", "-1"} << "--seed takes";
    QTest::newRow("negative trickle") << QStringList{"--trickle", "-5"} << "--trickle takes";
    // The interval of 50 is valid, so the refusal can come from the burst size alone, where 0 lies
    // just below the range.
    QTest::newRow("empty trickle bursts")
        << QStringList{"--trickle", "50", "--trickle-bytes", "0"}
        << "--trickle-bytes takes a whole number from 1 to 2048, not \"0\"";
    // One bad entry refuses the whole list, even though the 3 before it is a valid address.
    QTest::newRow("silent address 0") << QStringList{"--silent", "3,0"} << "--silent takes";
    QTest::newRow("silent list with junk") << QStringList{"--silent", "3;7"} << "--silent takes";
    // The temporary directory is fresh, so nothing named "none" exists in it. The path named
    // "file" in other rows does exist, because refuses creates it.
    QTest::newRow("missing block directory") << QStringList{"--blocks", "@/none"} << "--blocks: ";
    QTest::newRow("block directory is a file")
        << QStringList{"--blocks", "@/file"} << "is not a directory";
    // The link itself need not exist beforehand, but the directory it goes into must.
    QTest::newRow("link in a missing directory")
        << QStringList{"--link", "@/none/line"} << "--link: directory";
    // An ordinary file at the link's path is refused, so the option cannot put a link in place of
    // somebody's data.
    QTest::newRow("link onto a file")
        << QStringList{"--link", "@/file"} << "exists and is not a symbolic link";
    QTest::newRow("stray argument") << QStringList{"COM1"} << "unexpected argument \"COM1\"";
    // Each option is valid alone; the pair is refused because just one network server can be
    // chosen.
    QTest::newRow("both kinds of network server")
        << QStringList{"--tcp", "4001", "--rfc2217", "4002"} << "give one of them";
    // 65536 is one more than 65535, the highest TCP port.
    QTest::newRow("TCP port too high") << QStringList{"--rfc2217", "65536"} << "--rfc2217 takes";
    // --listen takes a numeric address and does not look up names. The port 0 is valid, so the
    // refusal must come from the address.
    QTest::newRow("listen on a name")
        << QStringList{"--tcp", "0", "--listen", "localhost"} << "--listen takes";
}

void TestSimOptions::refuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // Created empty for every row, though just the rows with "@/file" need it. It has to be there
    // before ParseOptions runs, because that is when the paths are checked.
    WriteFile(dir.filePath("file"), {});

    const ParsedOptions parsed = Sim::ParseOptions(Arguments(arguments, dir.path()));
    QCOMPARE(parsed.Result, ParsedOptions::Outcome::Error);
    // On failure the full text is printed, so a reworded message can be told from a wrong refusal.
    QVERIFY2(parsed.Text.contains(message), qPrintable(parsed.Text));
}

void TestSimOptions::helpNamesEveryOption()
{
    const ParsedOptions parsed = Sim::ParseOptions({"quorvane-sim", "--help"});
    // Help is an outcome of its own, handed back to the caller as text; ParseOptions neither
    // prints it nor ends the program, or this line would not be reached.
    QCOMPARE(parsed.Result, ParsedOptions::Outcome::ShowHelp);
    // The last two entries are not options: the help must also mention SIGTERM and have a part on
    // the exit status. An option added to the program is checked here only once it is added to
    // this list.
    for (const char* option :
         {"--first", "--last", "--blocks", "--link", "--delay", "--seed", "--nak-rate",
          "--lose-ack-rate", "--corrupt-rate", "--noise-rate", "--trickle", "--trickle-bytes",
          "--pieces", "--piece-pause", "--silent", "--verbose", "--tcp", "--rfc2217", "--listen",
          "SIGTERM", "Exit status"})
        QVERIFY2(parsed.Text.contains(option), option);
}

// No application object is created, so ParseOptions has to work from the list it is given and not
// from the arguments of a running QCoreApplication.
QTEST_APPLESS_MAIN(TestSimOptions)
#include "test_sim_options.moc"
