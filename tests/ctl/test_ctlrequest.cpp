// quorvanectl's command line: every command with its words, the options anywhere among them, and
// the lines that are usage errors, each with the word it names.

#include "CtlRequest.h"
#include "DeskCommandTable.h"

#include <QTest>

Q_DECLARE_METATYPE(TDeskCommand)

namespace
{

// A request in a short form that a row can hold: the command, the projector (0 for all) and the
// command's own values, then the options.
QString Summary(const TCtlRequest& request)
{
    QStringList parts{DeskCommandName(request.Command),
                      request.Projector ? QString::number(*request.Projector) : "all"};
    switch (request.Command) {
    case TDeskCommand::Key:
        parts << request.KeyName
              << QString::number(DeskCommandTable::KeyCode(request.KeyName).value_or(0), 16);
        break;
    case TDeskCommand::Beam:
    case TDeskCommand::Text:
        parts << (request.On ? "on" : "off");
        break;
    case TDeskCommand::Source:
        if (request.Source != 0)
            parts << QString::number(request.Source);
        break;
    case TDeskCommand::Step:
        parts << request.Value << (request.Up ? "up" : "down");
        break;
    case TDeskCommand::Values:
        break;
    case TDeskCommand::ReadBlock:
    case TDeskCommand::WriteBlock:
        parts << QString::number(request.Source) << request.File;
        break;
    case TDeskCommand::Scan:
        break;
    case TDeskCommand::FastSetup:
    case TDeskCommand::Compare:
    case TDeskCommand::ReadAll:
    case TDeskCommand::WriteAll:
        parts << (request.SetVersion.isEmpty() ? "dir " + request.Directory
                                               : "set " + request.SetVersion);
        break;
    }
    if (request.Json)
        parts << "json";
    if (request.Port)
        parts << (request.Port->Device.isEmpty() ? "port " + QString::number(request.Port->Number)
                                                 : "device " + request.Port->Device);
    if (request.FirstProjector)
        parts << "first " + QString::number(*request.FirstProjector);
    if (request.LastProjector)
        parts << "last " + QString::number(*request.LastProjector);
    return parts.join(' ');
}

} // namespace

class TestCtlRequest : public QObject
{
    Q_OBJECT

private slots:
    void commands_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("request");
        // Keys, each with its code on the line.
        QTest::newRow("adjust") << QStringList{"key", "1", "adjust"} << "key 1 adjust 9";
        QTest::newRow("exit") << QStringList{"key", "2", "exit"} << "key 2 exit 8";
        QTest::newRow("enter") << QStringList{"key", "3", "enter"} << "key 3 enter 7";
        QTest::newRow("standby") << QStringList{"key", "4", "standby"} << "key 4 standby e";
        QTest::newRow("text key") << QStringList{"key", "5", "text"} << "key 5 text d";
        QTest::newRow("digit 0") << QStringList{"key", "6", "0"} << "key 6 0 10";
        QTest::newRow("digit 9") << QStringList{"key", "16", "9"} << "key 16 9 19";
        QTest::newRow("up") << QStringList{"key", "all", "up"} << "key all up 21";
        QTest::newRow("down") << QStringList{"key", "all", "down"} << "key all down 22";
        QTest::newRow("right") << QStringList{"key", "all", "right"} << "key all right 23";
        QTest::newRow("left") << QStringList{"key", "all", "left"} << "key all left 24";
        QTest::newRow("words in upper case")
            << QStringList{"KEY", "ALL", "Adjust"} << "key all adjust 9";
        // Switches.
        QTest::newRow("beam on") << QStringList{"beam", "on", "1"} << "beam 1 on";
        QTest::newRow("beam off, all") << QStringList{"beam", "off", "all"} << "beam all off";
        QTest::newRow("text on") << QStringList{"text", "on", "all"} << "text all on";
        QTest::newRow("text off") << QStringList{"text", "off", "7"} << "text 7 off";
        // Sources and blocks.
        QTest::newRow("source of one") << QStringList{"source", "12"} << "source 12";
        QTest::newRow("source of all") << QStringList{"source", "all"} << "source all";
        QTest::newRow("source switched to 93") << QStringList{"source", "2", "93"} << "source 2 93";
        QTest::newRow("source of all switched to 3")
            << QStringList{"source", "all", "3"} << "source all 3";
        // Steps and the colour values' read-back.
        QTest::newRow("step brightness up")
            << QStringList{"step", "1", "brightness", "up"} << "step 1 brightness up";
        QTest::newRow("step contrast down, all")
            << QStringList{"step", "all", "contrast", "down"} << "step all contrast down";
        QTest::newRow("step a gain")
            << QStringList{"step", "4", "red-gain", "up"} << "step 4 red-gain up";
        QTest::newRow("step a cut-off")
            << QStringList{"step", "all", "green-cut-off", "down"} << "step all green-cut-off down";
        QTest::newRow("step in upper case")
            << QStringList{"STEP", "ALL", "Blue-Cut-Off", "DOWN"} << "step all blue-cut-off down";
        QTest::newRow("values of one") << QStringList{"values", "16"} << "values 16";
        QTest::newRow("values of all, json")
            << QStringList{"values", "all", "--json"} << "values all json";
        QTest::newRow("read-block")
            << QStringList{"read-block", "2", "93", "/tmp/b.txt"} << "read-block 2 93 /tmp/b.txt";
        QTest::newRow("write-block, a file with a blank")
            << QStringList{"write-block", "1", "3", "my block.txt"}
            << "write-block 1 3 my block.txt";
        // The scan and the block programs, over the range.
        QTest::newRow("scan") << QStringList{"scan"} << "scan all";
        QTest::newRow("fast setup 3.1") << QStringList{"fast-setup", "3.1"} << "fast-setup all set 3.1";
        QTest::newRow("fast setup 2.32")
            << QStringList{"fast-setup", "2.32", "--last", "4"} << "fast-setup all set 2.32 last 4";
        QTest::newRow("compare with a set") << QStringList{"compare", "3.1"} << "compare all set 3.1";
        QTest::newRow("compare with a directory")
            << QStringList{"compare", "/srv/blocks"} << "compare all dir /srv/blocks";
        QTest::newRow("read-all") << QStringList{"read-all", "backup"} << "read-all all dir backup";
        QTest::newRow("write-all")
            << QStringList{"--json", "write-all", "backup"} << "write-all all dir backup json";
        // Options, before, between and after the words.
        QTest::newRow("json first") << QStringList{"--json", "source", "all"} << "source all json";
        QTest::newRow("json last") << QStringList{"source", "all", "--json"} << "source all json";
        QTest::newRow("port number")
            << QStringList{"--port", "3", "source", "1"} << "source 1 port 3";
        QTest::newRow("port number joined")
            << QStringList{"source", "1", "--port=16"} << "source 1 port 16";
        QTest::newRow("port device") << QStringList{"source", "--port", "/dev/ttyUSB0", "1"}
                                     << "source 1 device /dev/ttyUSB0";
        QTest::newRow("port on a server")
            << QStringList{"--port=rfc2217://10.0.0.9:4001", "source", "1"}
            << "source 1 device rfc2217://10.0.0.9:4001";
        QTest::newRow("a port's name: its number on every system")
            << QStringList{"--port", "COM7", "source", "1"} << "source 1 port 7";
        QTest::newRow("a port's name in lower case")
            << QStringList{"--port=com16", "source", "1"} << "source 1 port 16";
        QTest::newRow("-- ends the options")
            << QStringList{"--json", "read-block", "1", "3", "--", "--last"}
            << "read-block 1 3 --last json";
        QTest::newRow("-- first") << QStringList{"--", "source", "1"} << "source 1";
        QTest::newRow("a file that starts with a dash: a word, not an option")
            << QStringList{"read-block", "1", "3", "-old.txt", "--json"}
            << "read-block 1 3 -old.txt json";
        QTest::newRow("a lone dash: a word")
            << QStringList{"write-block", "2", "93", "-"} << "write-block 2 93 -";
        QTest::newRow("range") << QStringList{"--first", "2", "beam", "off", "all", "--last=5"}
                               << "beam all off first 2 last 5";
        QTest::newRow("the last option counts")
            << QStringList{"--first", "2", "--first", "3", "source", "all"} << "source all first 3";
    }
    void commands()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, request);
        const TCtlRequest parsed = ParseCtlRequest(arguments);
        QVERIFY2(parsed.kind == TCtlRequest::Kind::Run, qPrintable(parsed.Error));
        QCOMPARE(Summary(parsed), request);
    }

    // serve's network faces: where the page listens, the PJLink base port and the files of their
    // secrets, each given or not.
    void serveOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("faces"); // listen, code file, PJLink base port, password file
        QTest::newRow("no face") << QStringList{"serve"} << "- - - -";
        QTest::newRow("the page on loopback")
            << QStringList{"serve", "--listen", "127.0.0.1:8090"} << "127.0.0.1:8090 - - -";
        QTest::newRow("all IPv4 addresses, joined")
            << QStringList{"--listen=0.0.0.0:80", "serve"} << "0.0.0.0:80 - - -";
        QTest::newRow("IPv6 loopback") << QStringList{"serve", "--listen", "[::1]:8090"}
                                       << "::1:8090 - - -";
        QTest::newRow("all IPv6 addresses") << QStringList{"serve", "--listen=[::]:65535"}
                                            << ":::65535 - - -";
        QTest::newRow("with its code file")
            << QStringList{"serve", "--code-file", "/etc/dome/code", "--listen", "192.0.2.1:8090"}
            << "192.0.2.1:8090 /etc/dome/code - -";
        QTest::newRow("PJLink alone") << QStringList{"serve", "--pjlink", "4352"} << "- - 4352 -";
        QTest::newRow("PJLink with its password file, highest base port")
            << QStringList{"serve", "--pjlink-password-file=pw", "--pjlink=65520"}
            << "- - 65520 pw";
        QTest::newRow("both beside the port and --wait")
            << QStringList{"--port", "2", "serve", "--wait", "5", "--pjlink", "5000", "--listen",
                           "10.0.0.5:8091"}
            << "10.0.0.5:8091 - 5000 -";
    }
    void serveOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, faces);
        const TCtlRequest parsed = ParseCtlRequest(arguments);
        QVERIFY2(parsed.kind == TCtlRequest::Kind::Serve, qPrintable(parsed.Error));
        const auto orDash = [](const QString& text) { return text.isEmpty() ? "-" : text; };
        QCOMPARE(QStringList({parsed.Listen ? parsed.Listen->Host + ':' +
                                                  QString::number(parsed.Listen->Port)
                                            : "-",
                              orDash(parsed.CodeFile),
                              parsed.PjlinkBasePort ? QString::number(*parsed.PjlinkBasePort) : "-",
                              orDash(parsed.PjlinkPasswordFile)})
                     .join(' '),
                 faces);
    }

    // The help names serve's options, and that a secret never goes on the command line.
    void helpNamesServeOptions()
    {
        const QString help = CtlHelpText();
        for (const char* option :
             {"--listen HOST:PORT", "--code-file FILE", "--pjlink BASEPORT",
              "--pjlink-password-file FILE", "A secret never goes on the command line"})
            QVERIFY2(help.contains(QLatin1String(option)), option);
    }

    // The help of all commands, or of one: "help COMMAND" or --help beside it.
    void helpAndVersion_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("command"); // whose usage is asked for
        const int help = int(TCtlRequest::Kind::Help);
        const int commandHelp = int(TCtlRequest::Kind::CommandHelp);
        QTest::newRow("help") << QStringList{"--help"} << help << QString();
        QTest::newRow("help as a command") << QStringList{"help"} << help << QString();
        QTest::newRow("help beside options only")
            << QStringList{"--json", "--help"} << help << QString();
        QTest::newRow("version") << QStringList{"--version"} << int(TCtlRequest::Kind::Version)
                                 << QString();
        QTest::newRow("help COMMAND")
            << QStringList{"help", "write-block"} << commandHelp << "write-block";
        QTest::newRow("COMMAND --help")
            << QStringList{"fast-setup", "--help"} << commandHelp << "fast-setup";
        QTest::newRow("--help beside a whole command")
            << QStringList{"--help", "key", "1", "adjust"} << commandHelp << "key";
        QTest::newRow("help step") << QStringList{"help", "step"} << commandHelp << "step";
        QTest::newRow("values --help")
            << QStringList{"values", "--help"} << commandHelp << "values";
    }
    void helpAndVersion()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, kind);
        QFETCH(QString, command);
        const TCtlRequest parsed = ParseCtlRequest(arguments);
        QCOMPARE(int(parsed.kind), kind);
        if (!command.isEmpty()) {
            QCOMPARE(DeskCommandName(parsed.Command), command);
            const QString usage = CtlCommandHelpText(parsed.Command);
            QVERIFY2(usage.startsWith("Usage: quorvanectl [options] " + command + ' '),
                     qPrintable(usage));
        }
    }

    // The key command's help and short usage name the keys that the desk's table knows, in the
    // help's lines of words.
    void helpNamesEveryKey()
    {
        const QString help = CtlCommandHelpText(TDeskCommand::Key);
        QVERIFY2(help.contains("press a key of the remote control: adjust, exit, enter,\n  "
                               "standby, text, 0 to 9, up, down, left, right\n"),
                 qPrintable(help));
        QVERIFY2(CtlUsageText().contains("keys: adjust exit enter standby text 0-9 up down left "
                                         "right\n"),
                 qPrintable(CtlUsageText()));
    }

    // A usage error names what is wrong, in a line that contains the given text.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        QTest::newRow("nothing") << QStringList{} << "no command";
        QTest::newRow("only an option") << QStringList{"--json"} << "no command";
        QTest::newRow("unknown command") << QStringList{"reset", "1"} << "\"reset\"";
        QTest::newRow("scan with a word") << QStringList{"scan", "1"} << "too many words: scan";
        QTest::newRow("fast setup of no set") << QStringList{"fast-setup", "4.0"} << "4.0";
        QTest::newRow("read-all without a directory") << QStringList{"read-all"} << "read-all";
        QTest::newRow("unknown option")
            << QStringList{"--verbose", "source", "1"} << "\"--verbose\"";
        QTest::newRow("json with a value")
            << QStringList{"--json=yes", "source", "1"} << "\"--json=yes\"";
        QTest::newRow("help with a value")
            << QStringList{"source", "1", "--help=no"} << "unknown option \"--help=no\"";
        QTest::newRow("unknown option with a value, named whole")
            << QStringList{"source", "--colour=red", "1"} << "unknown option \"--colour=red\"";
        QTest::newRow("help of no command") << QStringList{"help", "reboot"} << "\"reboot\"";
        QTest::newRow("help of two commands")
            << QStringList{"help", "key", "beam"} << "too many words: help";
        QTest::newRow("version beside a command")
            << QStringList{"--version", "source", "1"} << "--version";
        QTest::newRow("projector 0") << QStringList{"source", "0"} << "\"0\"";
        QTest::newRow("projector 17") << QStringList{"key", "17", "adjust"} << "\"17\"";
        QTest::newRow("projector not a number") << QStringList{"source", "one"} << "\"one\"";
        QTest::newRow("projector with a sign") << QStringList{"source", "+3"} << "\"+3\"";
        QTest::newRow("projector with a minus") << QStringList{"source", "-3"} << "\"-3\"";
        QTest::newRow("projector in hex") << QStringList{"source", "0x3"} << "\"0x3\"";
        QTest::newRow("all for read-block")
            << QStringList{"read-block", "all", "3", "f.txt"} << "\"all\"";
        QTest::newRow("unknown key") << QStringList{"key", "1", "menu"} << "\"menu\"";
        QTest::newRow("two digits") << QStringList{"key", "1", "93"} << "\"93\"";
        QTest::newRow("beam neither on nor off") << QStringList{"beam", "dim", "1"} << "\"dim\"";
        QTest::newRow("beam with the projector first") << QStringList{"beam", "1", "on"} << "\"1\"";
        QTest::newRow("source 4") << QStringList{"write-block", "1", "4", "f.txt"} << "\"4\"";
        QTest::newRow("empty file name") << QStringList{"read-block", "1", "3", ""} << "no name";
        QTest::newRow("key without its key") << QStringList{"key", "1"} << "too few words";
        QTest::newRow("a word too many")
            << QStringList{"source", "1", "3", "2"} << "too many words: source P|all [3|93]";
        QTest::newRow("source 4 to switch to")
            << QStringList{"source", "1", "4"} << "there is no source \"4\": 3 or 93";
        QTest::newRow("step of no value")
            << QStringList{"step", "1", "hue", "up"}
            << "there is no value \"hue\" to step: brightness, contrast, red-gain, red-cut-off, "
               "green-gain, green-cut-off, blue-gain, blue-cut-off";
        QTest::newRow("step of a colour without gain or cut-off")
            << QStringList{"step", "1", "green", "up"} << "\"green\"";
        QTest::newRow("step of a value in the table's words")
            << QStringList{"step", "1", "red gain", "up"} << "\"red gain\"";
        QTest::newRow("step neither up nor down")
            << QStringList{"step", "1", "contrast", "left"} << "\"left\" is neither up nor down";
        QTest::newRow("step with the direction first")
            << QStringList{"step", "1", "up", "contrast"} << "\"up\"";
        QTest::newRow("step to projector 17")
            << QStringList{"step", "17", "contrast", "up"} << "\"17\"";
        QTest::newRow("step without a direction")
            << QStringList{"step", "1", "contrast"} << "too few words: step P|all VALUE up|down";
        QTest::newRow("values of one value")
            << QStringList{"values", "1", "red-gain"} << "too many words: values P|all";
        QTest::newRow("values without a projector")
            << QStringList{"values"} << "too few words: values P|all";
        QTest::newRow("read-block without a file")
            << QStringList{"read-block", "1", "3"} << "too few words";
        QTest::newRow("port 0") << QStringList{"--port", "0", "source", "1"} << "port 0";
        QTest::newRow("port 17") << QStringList{"--port=17", "source", "1"} << "port 17";
        QTest::newRow("port without a value") << QStringList{"source", "1", "--port"} << "--port";
        QTest::newRow("port empty") << QStringList{"--port=", "source", "1"} << "--port";
        QTest::newRow("last without a value")
            << QStringList{"source", "all", "--last"} << "--last needs a value";
        QTest::newRow("COM17") << QStringList{"--port", "COM17", "source", "1"} << "port COM17";
        QTest::newRow("COM0") << QStringList{"--port", "com0", "source", "1"} << "port com0";
        QTest::newRow("a network address without a port number")
            << QStringList{"--port", "tcp://127.0.0.1:abc", "source", "1"}
            << "\"tcp://127.0.0.1:abc\" is no network address";
        QTest::newRow("a network address without a host")
            << QStringList{"--port=rfc2217://:4001", "source", "1"} << "rfc2217://:4001";
        QTest::newRow("a range reversed")
            << QStringList{"--first", "6", "--last", "2", "source", "all"}
            << "--first 6 comes after --last 2";
        QTest::newRow("an option after --: a word")
            << QStringList{"source", "--", "--json"} << "\"--json\" is no projector";
        QTest::newRow("first 0") << QStringList{"--first", "0", "source", "all"} << "\"0\"";
        QTest::newRow("first with a minus")
            << QStringList{"--first", "-2", "source", "all"}
            << "--first takes a projector address 1 to 16, not \"-2\"";
        QTest::newRow("last 17") << QStringList{"--last=17", "source", "all"} << "\"17\"";
        QTest::newRow("last not a number")
            << QStringList{"--last", "all", "source", "all"} << "\"all\"";
        // serve's options: on serve alone, well formed, and never a secret itself.
        QTest::newRow("listen on a command") << QStringList{"--listen", "127.0.0.1:8090", "scan"}
                                             << "--listen goes only with serve";
        QTest::newRow("listen on status") << QStringList{"status", "--listen=127.0.0.1:8090"}
                                          << "--listen goes only with serve";
        QTest::newRow("pjlink on a command")
            << QStringList{"key", "1", "enter", "--pjlink", "4352"} << "--pjlink goes only with serve";
        QTest::newRow("code file on a command") << QStringList{"source", "1", "--code-file", "c"}
                                                << "--code-file goes only with serve";
        QTest::newRow("code file without the page")
            << QStringList{"serve", "--code-file", "c"} << "--code-file goes with --listen";
        QTest::newRow("password file without PJLink")
            << QStringList{"serve", "--pjlink-password-file", "p", "--listen", "127.0.0.1:1"}
            << "--pjlink-password-file goes with --pjlink";
        QTest::newRow("listen without a port")
            << QStringList{"serve", "--listen", "127.0.0.1"} << "not \"127.0.0.1\"";
        QTest::newRow("listen on a name")
            << QStringList{"serve", "--listen", "localhost:8090"} << "not \"localhost:8090\"";
        QTest::newRow("listen on IPv6 without brackets")
            << QStringList{"serve", "--listen", "::1:8090"} << "in brackets";
        QTest::newRow("listen on IPv4 in brackets")
            << QStringList{"serve", "--listen", "[127.0.0.1]:8090"} << "--listen takes HOST:PORT";
        QTest::newRow("listen on no address")
            << QStringList{"serve", "--listen", "300.1.1.1:8090"} << "300.1.1.1:8090";
        QTest::newRow("listen on port 0")
            << QStringList{"serve", "--listen", "127.0.0.1:0"} << "1 to 65535";
        QTest::newRow("listen on port 65536")
            << QStringList{"serve", "--listen=127.0.0.1:65536"} << "1 to 65535";
        QTest::newRow("listen without a value") << QStringList{"serve", "--listen"}
                                                << "--listen needs a value";
        QTest::newRow("pjlink base port leaving projector 16 none")
            << QStringList{"serve", "--pjlink", "65521"} << "1 to 65520";
        QTest::newRow("pjlink not a port") << QStringList{"serve", "--pjlink=pjlink"}
                                           << "not \"pjlink\"";
        QTest::newRow("empty code file") << QStringList{"serve", "--listen", "127.0.0.1:1",
                                                        "--code-file="}
                                         << "--code-file needs a file";
    }

    // An option that would give a secret itself is refused in words that do not repeat it.
    void secretsNeverOnTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        QTest::newRow("code joined") << QStringList{"serve", "--code=k7m2x9pq"} << "--code-file FILE";
        QTest::newRow("code apart")
            << QStringList{"serve", "--code", "k7m2x9pq"} << "--code-file FILE";
        QTest::newRow("PJLink password")
            << QStringList{"--pjlink-password=k7m2x9pq", "serve"} << "--pjlink-password-file FILE";
    }
    void secretsNeverOnTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        const TCtlRequest parsed = ParseCtlRequest(arguments);
        QCOMPARE(int(parsed.kind), int(TCtlRequest::Kind::UsageError));
        QVERIFY2(parsed.Error.contains(named), qPrintable(parsed.Error));
        QVERIFY2(!parsed.Error.contains("k7m2x9pq"), qPrintable(parsed.Error));
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        const TCtlRequest parsed = ParseCtlRequest(arguments);
        QCOMPARE(int(parsed.kind), int(TCtlRequest::Kind::UsageError));
        QVERIFY2(parsed.Error.contains(named), qPrintable(parsed.Error));
        QCOMPARE(parsed.Error, parsed.Error.trimmed());
    }
};

QTEST_GUILESS_MAIN(TestCtlRequest)
#include "test_ctlrequest.moc"
