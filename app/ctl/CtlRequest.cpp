#include "CtlRequest.h"

#include "DeskCommandTable.h"
#include "DeskSettings.h"
#include "NetworkPortAddress.h"
#include "RemoteSettings.h"
#include "UBarco.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace
{

using UBarco::HighestAddress;
using UBarco::LowestAddress;

// "1 to 16": the projector addresses that exist, as the texts name them.
QString AddressBounds()
{
    return QStringLiteral("%1 to %2").arg(LowestAddress).arg(HighestAddress);
}

// The words of text in lines of at most DescriptionWidth characters, as the help's descriptions
// stand.
constexpr qsizetype DescriptionWidth = 58;
QString Wrapped(const QString& text)
{
    QString wrapped;
    qsizetype lineLength = 0;
    for (const QString& word : text.split(' ')) {
        if (lineLength > 0 && lineLength + 1 + word.size() > DescriptionWidth) {
            wrapped += '\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            wrapped += ' ';
            ++lineLength;
        }
        wrapped += word;
        lineLength += word.size();
    }
    return wrapped;
}

// The commands, with what follows each on the command line, a note for the short usage and what
// the command does, in lines of the help.
struct NamedCommand {
    TDeskCommand command;
    QString words;
    QString note;
    QString description;
};
const NamedCommand NamedCommands[] = {
    {TDeskCommand::Key, "P|all KEY",
     "keys: " + DeskCommandTable::KeyWords(QStringLiteral(" "), QStringLiteral("-")),
     Wrapped("press a key of the remote control: " + DeskCommandTable::KeyWords())},
    {TDeskCommand::Beam, "on|off P|all", "",
     "switch the beam on or off (the pause off or on)"},
    {TDeskCommand::Text, "on|off P|all", "", "switch the on-screen text on or off"},
    {TDeskCommand::Source, "P|all [3|93]", "",
     "tell which source each projector is on, or switch it to\n"
     "source 3 or 93 and wait until it reports that source"},
    {TDeskCommand::Step, "P|all VALUE up|down",
     "VALUE: brightness contrast {red,green,blue}-{gain,cut-off}",
     Wrapped("step a value up or down; a colour value is read back and told in percent. VALUE: " +
             DeskCommandTable::StepValueWords().join(QStringLiteral(", ")))},
    {TDeskCommand::Values, "P|all", "", "read back the six colour values, in percent"},
    {TDeskCommand::ReadBlock, "P SOURCE FILE", "SOURCE: 3 or 93",
     "switch projector P to source 3 or 93 and save that\n"
     "source's block into the block file FILE"},
    {TDeskCommand::WriteBlock, "P SOURCE FILE", "",
     "switch projector P to source 3 or 93 and write the block of\n"
     "the block file FILE into it"},
    {TDeskCommand::Scan, "",
     QStringLiteral("which of the addresses %1 answer").arg(AddressBounds()),
     QStringLiteral("ask the addresses %1 which source they are on").arg(AddressBounds())},
    {TDeskCommand::FastSetup, BlockSetChoices(), "write the block set to the projector range",
     "write the block set of Digistar 3.1 or 2.32 (the settings'\n"
     "BlockDirVersion3 or BlockDirVersion2) to the range, as\n"
     "quorvane /V3 and /V2 do"},
    {TDeskCommand::Compare, BlockSetChoices() + "|DIR", "",
     "compare the blocks of the range with the block set, or\n"
     "with the block files of DIR; nothing is written"},
    {TDeskCommand::ReadAll, "DIR", "",
     "save the blocks of sources 3 and 93 of the range into DIR"},
    {TDeskCommand::WriteAll, "DIR", "", "write the block files of DIR to the range"},
};

const NamedCommand& Named(TDeskCommand command)
{
    for (const NamedCommand& named : NamedCommands) {
        if (named.command == command)
            return named;
    }
    return NamedCommands[0];
}

// "key P|all KEY"
QString CommandForm(const NamedCommand& named)
{
    return (DeskCommandName(named.command) + ' ' + named.words).trimmed();
}

// The commands as --help lists them: each with what it does beside it, from the given column on.
QString CommandList(qsizetype column)
{
    QString list;
    for (const NamedCommand& named : NamedCommands) {
        const QStringList lines = named.description.split('\n');
        list += QStringLiteral("  ") + CommandForm(named).leftJustified(column - 3) + ' ' +
                lines.join('\n' + QString(column, ' ')) + '\n';
    }
    return list;
}

const QString OptionsLine = QStringLiteral(
    "Options: --json, --port N|DEVICE, --first N, --last N, --wait SECONDS. \"quorvanectl --help\"\n"
    "tells more.\n");

bool IsSetVersion(const QString& word)
{
    return BlockSetOf(word) != nullptr;
}

// A whole decimal number from low to high; nothing for any other text.
std::optional<int> NumberIn(const QString& text, int low, int high)
{
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    if (!ok || n < low || n > high || text.startsWith('+'))
        return std::nullopt;
    return n;
}

TCtlRequest Usage(const QString& error)
{
    TCtlRequest request;
    request.kind = TCtlRequest::Kind::UsageError;
    request.Error = error;
    return request;
}

// The port of --port: a port number up to HighestPortNumber, also as its COM name, or a device;
// false, with the request's error, for a number that is no port or a network address that is not
// well formed.
bool TakePort(const QString& value, TCtlRequest& request)
{
    static const QRegularExpression comName(QStringLiteral("^COM([0-9]+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch com = comName.match(value);
    const QString number = com.hasMatch() ? com.captured(1) : value;
    bool isNumber = false;
    number.toInt(&isNumber, 10);
    TCtlPort port;
    if (isNumber) {
        const std::optional<int> n = NumberIn(number, 1, HighestPortNumber);
        if (!n) {
            request.Error =
                QStringLiteral("there is no port %1: --port takes a port number 1 to %2 "
                               "(COM1 to COM%2) or a device")
                    .arg(value, QString::number(HighestPortNumber));
            return false;
        }
        port.Number = *n;
    } else if (value.isEmpty()) {
        request.Error = QStringLiteral("--port needs a value");
        return false;
    } else if (NetworkPortAddress::IsNetworkText(value) && !NetworkPortAddress::Parse(value)) {
        request.Error = QStringLiteral("\"%1\" is no network address: --port takes "
                                       "tcp://HOST:PORT or rfc2217://HOST:PORT")
                            .arg(value);
        return false;
    } else {
        port.Device = value;
    }
    request.Port = port;
    return true;
}

// --listen HOST:PORT: an IPv4 address, or an IPv6 address in brackets, and a port; false, with
// the request's error, for any other value.
bool TakeListen(const QString& value, TCtlRequest& request)
{
    static const QRegularExpression form(
        QStringLiteral("^(?:\\[([^\\[\\]]+)\\]|([0-9.]+)):([0-9]+)$"));
    const QRegularExpressionMatch match = form.match(value);
    const bool bracketed = match.hasMatch() && match.capturedLength(1) > 0;
    const QHostAddress address(bracketed ? match.captured(1) : match.captured(2));
    const std::optional<int> port = NumberIn(match.captured(3), 1, 65535);
    if (!match.hasMatch() || !port ||
        address.protocol() !=
            (bracketed ? QAbstractSocket::IPv6Protocol : QAbstractSocket::IPv4Protocol)) {
        request.Error = QStringLiteral("--listen takes HOST:PORT, an IPv4 address or an IPv6 "
                                       "address in brackets and a port 1 to 65535 "
                                       "(127.0.0.1:8090, [::1]:8090, 0.0.0.0:8090), not \"%1\"")
                            .arg(value);
        return false;
    }
    request.Listen = TCtlListen{address.toString(), quint16(*port)};
    return true;
}

// A secret is never a word of the command line, where every user's ps shows it: an option that
// would give one is refused without repeating it.
bool RefusedSecretOption(const QString& option, TCtlRequest& request)
{
    for (const auto& [given, file] :
         {std::pair{u"--code", u"--code-file"}, std::pair{u"--pjlink-password", u"--pjlink-password-file"}}) {
        if (option == given) {
            request.Error = QStringLiteral("%1 is not an option: a secret never goes on the "
                                           "command line; %2 FILE names the file that holds it")
                                .arg(option, file);
            return true;
        }
    }
    return false;
}

// The options of serve alone, on any other command; or their files without their faces.
QString ServeOptionsError(const TCtlRequest& request, bool serve)
{
    if (!serve) {
        for (const auto& [given, option] :
             {std::pair{request.Listen.has_value(), u"--listen"},
              std::pair{!request.CodeFile.isEmpty(), u"--code-file"},
              std::pair{request.PjlinkBasePort.has_value(), u"--pjlink"},
              std::pair{!request.PjlinkPasswordFile.isEmpty(), u"--pjlink-password-file"}}) {
            if (given)
                return QStringLiteral("%1 goes only with serve").arg(option);
        }
    }
    if (!request.CodeFile.isEmpty() && !request.Listen)
        return QStringLiteral("--code-file goes with --listen, whose page asks for the code");
    if (!request.PjlinkPasswordFile.isEmpty() && !request.PjlinkBasePort)
        return QStringLiteral("--pjlink-password-file goes with --pjlink, which asks for the "
                              "password");
    return QString();
}

// Takes the options out of words, up to "--", which ends them; help tells whether --help was among
// them. False, with the request's error, for a wrong one.
bool TakeOptions(QStringList& words, TCtlRequest& request, bool& help)
{
    QStringList rest;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words[i];
        if (word == u"--") {
            rest += words.mid(i + 1);
            break;
        }
        if (!word.startsWith(QLatin1String("--"))) {
            rest.append(word);
            continue;
        }
        const qsizetype equals = word.indexOf('=');
        const QString option = equals < 0 ? word : word.left(equals);
        if (option == u"--json" && equals < 0) {
            request.Json = true;
            continue;
        }
        if (option == u"--help" && equals < 0) {
            help = true;
            continue;
        }
        if (RefusedSecretOption(option, request))
            return false;
        static const QStringList valueOptions{
            QStringLiteral("--port"),     QStringLiteral("--first"),
            QStringLiteral("--last"),     QStringLiteral("--wait"),
            QStringLiteral("--listen"),   QStringLiteral("--code-file"),
            QStringLiteral("--pjlink"),   QStringLiteral("--pjlink-password-file")};
        if (!valueOptions.contains(option)) {
            request.Error = QStringLiteral("unknown option \"%1\"").arg(word);
            return false;
        }
        QString value;
        if (equals >= 0) {
            value = word.mid(equals + 1);
        } else if (i + 1 < words.size()) {
            value = words[++i];
        } else {
            request.Error = QStringLiteral("%1 needs a value").arg(option);
            return false;
        }
        if (option == u"--port") {
            if (!TakePort(value, request))
                return false;
            continue;
        }
        if (option == u"--listen") {
            if (!TakeListen(value, request))
                return false;
            continue;
        }
        if (option == u"--code-file" || option == u"--pjlink-password-file") {
            if (value.isEmpty()) {
                request.Error = QStringLiteral("%1 needs a file").arg(option);
                return false;
            }
            (option == u"--code-file" ? request.CodeFile : request.PjlinkPasswordFile) = value;
            continue;
        }
        if (option == u"--pjlink") {
            const std::optional<int> port = NumberIn(value, 1, HighestPjlinkBasePort);
            if (!port) {
                request.Error = QStringLiteral("--pjlink takes a base port 1 to %1, so that "
                                               "projector 16 has a port too, not \"%2\"")
                                    .arg(HighestPjlinkBasePort)
                                    .arg(value);
                return false;
            }
            request.PjlinkBasePort = quint16(*port);
            continue;
        }
        if (option == u"--wait") {
            const std::optional<int> seconds = NumberIn(value, 1, LongestWaitSeconds);
            if (!seconds) {
                request.Error = QStringLiteral("--wait takes a number of seconds 1 to %1, not \"%2\"")
                                    .arg(LongestWaitSeconds)
                                    .arg(value);
                return false;
            }
            request.WaitSeconds = *seconds;
            continue;
        }
        const std::optional<int> address = NumberIn(value, LowestAddress, HighestAddress);
        if (!address) {
            request.Error = QStringLiteral("%1 takes a projector address %2, not \"%3\"")
                                .arg(option, AddressBounds(), value);
            return false;
        }
        (option == u"--first" ? request.FirstProjector : request.LastProjector) = address;
    }
    if (request.FirstProjector && request.LastProjector &&
        *request.FirstProjector > *request.LastProjector) {
        request.Error = QStringLiteral("--first %1 comes after --last %2: the range holds no "
                                       "projector")
                            .arg(*request.FirstProjector)
                            .arg(*request.LastProjector);
        return false;
    }
    words = rest;
    return true;
}

// "all" is nothing, the range; false for a word that is neither "all" nor an address.
bool TakeProjector(const QString& word, bool allowAll, TCtlRequest& request)
{
    if (allowAll && word.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
        request.Projector.reset();
        return true;
    }
    request.Projector = NumberIn(word, LowestAddress, HighestAddress);
    if (request.Projector)
        return true;
    request.Error =
        allowAll ? QStringLiteral("\"%1\" is no projector: %2 or all").arg(word, AddressBounds())
                 : QStringLiteral("\"%1\" is no projector: %2").arg(word, AddressBounds());
    return false;
}

bool TakeOnOff(const QString& word, TCtlRequest& request)
{
    if (word.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0)
        request.On = true;
    else if (word.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
        request.On = false;
    else {
        request.Error = QStringLiteral("\"%1\" is neither on nor off").arg(word);
        return false;
    }
    return true;
}

bool TakeKey(const QString& word, TCtlRequest& request)
{
    if (DeskCommandTable::KeyCode(word)) {
        request.KeyName = word.toLower();
        return true;
    }
    request.Error =
        QStringLiteral("there is no key \"%1\": %2").arg(word, DeskCommandTable::KeyWords());
    return false;
}

bool TakeStepValue(const QString& word, TCtlRequest& request)
{
    const QStringList values = DeskCommandTable::StepValueWords();
    if (values.contains(word.toLower())) {
        request.Value = word.toLower();
        return true;
    }
    request.Error = QStringLiteral("there is no value \"%1\" to step: %2")
                        .arg(word, values.join(QStringLiteral(", ")));
    return false;
}

bool TakeDirection(const QString& word, TCtlRequest& request)
{
    if (word.compare(QLatin1String("up"), Qt::CaseInsensitive) == 0)
        request.Up = true;
    else if (word.compare(QLatin1String("down"), Qt::CaseInsensitive) == 0)
        request.Up = false;
    else {
        request.Error = QStringLiteral("\"%1\" is neither up nor down").arg(word);
        return false;
    }
    return true;
}

bool TakeSource(const QString& word, TCtlRequest& request)
{
    if (word == u"3" || word == u"93") {
        request.Source = word.toInt();
        return true;
    }
    request.Error = QStringLiteral("there is no source \"%1\": 3 or 93").arg(word);
    return false;
}

// The words after the command: exactly the number it takes.
bool TakeCommandWords(const QStringList& words, TCtlRequest& request)
{
    const QString name = DeskCommandName(request.Command);
    // The words that the command takes, as its usage names them: n, or n to most.
    const auto count = [&](qsizetype n, qsizetype most = 0) {
        if (words.size() >= n && words.size() <= qMax(n, most))
            return true;
        request.Error = QStringLiteral("%1 %2 %3")
                            .arg(words.size() < n ? QStringLiteral("too few words:")
                                                  : QStringLiteral("too many words:"),
                                 name, Named(request.Command).words)
                            .trimmed();
        return false;
    };
    switch (request.Command) {
    case TDeskCommand::Key:
        return count(2) && TakeProjector(words[0], true, request) &&
               TakeKey(words[1], request);
    case TDeskCommand::Beam:
    case TDeskCommand::Text:
        return count(2) && TakeOnOff(words[0], request) &&
               TakeProjector(words[1], true, request);
    case TDeskCommand::Source:
        return count(1, 2) && TakeProjector(words[0], true, request) &&
               (words.size() == 1 || TakeSource(words[1], request));
    case TDeskCommand::Step:
        return count(3) && TakeProjector(words[0], true, request) &&
               TakeStepValue(words[1], request) && TakeDirection(words[2], request);
    case TDeskCommand::Values:
        return count(1) && TakeProjector(words[0], true, request);
    case TDeskCommand::ReadBlock:
    case TDeskCommand::WriteBlock:
        if (!count(3) || !TakeProjector(words[0], false, request) ||
            !TakeSource(words[1], request))
            return false;
        request.File = words[2];
        if (request.File.isEmpty()) {
            request.Error = QStringLiteral("the block file has no name");
            return false;
        }
        return true;
    case TDeskCommand::Scan:
        return count(0);
    case TDeskCommand::FastSetup:
        if (!count(1))
            return false;
        if (!IsSetVersion(words[0])) {
            request.Error =
                QStringLiteral("there is no block set \"%1\": %2")
                    .arg(words[0], BlockSetChoices().replace('|', QStringLiteral(" or ")));
            return false;
        }
        request.SetVersion = words[0];
        return true;
    case TDeskCommand::Compare:
    case TDeskCommand::ReadAll:
    case TDeskCommand::WriteAll:
        if (!count(1))
            return false;
        if (request.Command == TDeskCommand::Compare && IsSetVersion(words[0])) {
            request.SetVersion = words[0];
            return true;
        }
        request.Directory = words[0];
        if (request.Directory.trimmed().isEmpty()) {
            request.Error = QStringLiteral("the directory of the block files has no name");
            return false;
        }
        return true;
    }
    return false;
}

} // namespace

TCtlRequest ParseCtlRequest(const QStringList& arguments)
{
    TCtlRequest request;
    if (arguments == QStringList{QStringLiteral("--help")}) {
        request.kind = TCtlRequest::Kind::Help;
        return request;
    }
    if (arguments == QStringList{QStringLiteral("--version")}) {
        request.kind = TCtlRequest::Kind::Version;
        return request;
    }
    if (arguments.contains(QStringLiteral("--version")))
        return Usage(QStringLiteral("--version stands alone"));

    QStringList words = arguments;
    bool help = false;
    if (!TakeOptions(words, request, help))
        return Usage(request.Error);
    if (words.isEmpty() && !help)
        return Usage(QStringLiteral("no command"));
    // "help COMMAND" asks for the command's usage as "COMMAND --help" does; "help" alone for all.
    if (!help && words.first().compare(QLatin1String("help"), Qt::CaseInsensitive) == 0) {
        if (words.size() > 2)
            return Usage(QStringLiteral("too many words: help COMMAND"));
        words.removeFirst();
        help = true;
    }
    if (words.isEmpty()) {
        request.kind = TCtlRequest::Kind::Help;
        return request;
    }
    const QString commandWord = words.takeFirst();
    // The program's own commands, beside the desk's.
    for (const auto& [name, kind] : {std::pair{u"serve", TCtlRequest::Kind::Serve},
                                     std::pair{u"status", TCtlRequest::Kind::Status}}) {
        if (commandWord.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (help) {
            request.kind = TCtlRequest::Kind::Help;
            return request;
        }
        if (!words.isEmpty())
            return Usage(QStringLiteral("%1 takes no words, only options: \"%2\"")
                             .arg(commandWord, words.first()));
        if (const QString error = ServeOptionsError(request, kind == TCtlRequest::Kind::Serve);
            !error.isEmpty())
            return Usage(error);
        request.kind = kind;
        return request;
    }
    bool known = false;
    for (const NamedCommand& command : NamedCommands) {
        if (commandWord.compare(DeskCommandName(command.command), Qt::CaseInsensitive) == 0) {
            request.Command = command.command;
            known = true;
        }
    }
    if (!known)
        return Usage(QStringLiteral("there is no command \"%1\"").arg(commandWord));
    if (help) {
        request.kind = TCtlRequest::Kind::CommandHelp;
        return request;
    }
    if (!TakeCommandWords(words, request))
        return Usage(request.Error);
    if (const QString error = ServeOptionsError(request, false); !error.isEmpty())
        return Usage(error);
    request.kind = TCtlRequest::Kind::Run;
    return request;
}

QString CtlUsageText()
{
    QString usage = QStringLiteral("Usage: quorvanectl [options] COMMAND\n");
    for (const NamedCommand& named : NamedCommands) {
        usage += QStringLiteral("  ") +
                 (named.note.isEmpty() ? CommandForm(named)
                                       : CommandForm(named).leftJustified(28) + ' ' + named.note) +
                 '\n';
    }
    return usage + OptionsLine;
}

QString CtlCommandHelpText(TDeskCommand command)
{
    const NamedCommand& named = Named(command);
    return QStringLiteral("Usage: quorvanectl [options] ") + CommandForm(named) +
           QStringLiteral("\n  ") +
           QString(named.description).replace('\n', QStringLiteral("\n  ")) + '\n' +
           OptionsLine;
}

QString CtlHelpText()
{
    // clang-format off
    return QStringLiteral(
        "Usage: quorvanectl [options] COMMAND\n"
        "   or: quorvanectl help COMMAND\n"
        "\n"
        "Drives the projectors on Quorvane's RS-232 line without a window, for scripts,\n"
        "scheduled tasks and show control. It uses Quorvane's settings (port, projector range),\n"
        "port assignments and daily log file, and waits for no one.\n"
        "\n"
        "Commands (P is a projector address %1; all is the projector range):\n").arg(AddressBounds())
        + CommandList(29) + QStringLiteral(
        "\n"
        "The line's owner (a program that holds a line runs the requests of the others):\n"
        "  serve                        hold the line and run other programs' requests on it\n"
        "                               until SIGTERM or Ctrl-C, a desk without a window\n"
        "  status                       which program holds which line, since when, and what\n"
        "                               runs on it\n"
        "\n"
        "Options of serve, for the network faces (each is off unless its option is given):\n"
        "  --listen HOST:PORT  serve the remote page and its HTTP interface on HOST:PORT:\n"
        "                      127.0.0.1:8090 for this computer alone, an address of one of\n"
        "                      its networks, [::1]:8090 for IPv6, 0.0.0.0:8090 for all\n"
        "                      addresses\n"
        "  --code-file FILE    the file that holds the page's access code (by default\n"
        "                      remote-code in Quorvane's configuration folder of the user),\n"
        "                      written with a new code when there is none\n"
        "  --pjlink BASEPORT   serve PJLink: projector n of the range on BASEPORT + n - 1\n"
        "                      (4352 is PJLink's own port), on the address of --listen\n"
        "                      (127.0.0.1 without it)\n"
        "  --pjlink-password-file FILE\n"
        "                      the file that holds the PJLink password (by default\n"
        "                      pjlink-password beside the access code), written with a new\n"
        "                      password when there is none\n"
        "  A secret never goes on the command line: only the files name them.\n"
        "\n"
        "Options, for this run only (the settings are not changed):\n"
        "  --json              one JSON object per result and line, for programs\n"
        "  --port N|DEVICE     port N or COMN (1 to %1), with the device that the settings'\n"
        "                      PortDevice<N> assigns to it, or a device: /dev/ttyUSB0,\n"
        "                      tcp://HOST:PORT, rfc2217://HOST:PORT\n"
        "  --first N           first projector of the range\n"
        "  --last N            last projector of the range, not below the first\n"
        "  --wait SECONDS      wait up to SECONDS for a busy line (another program holds it\n"
        "                      and does not serve yet, or a block program or scan runs on it)\n"
        "                      instead of ending with status 4\n"
        "  --                  ends the options: the words after it are none\n"
        "  --help              show this text and exit; beside a command, its usage\n"
        "  --version           show the version and exit\n"
        "\n"
        "Exit status:\n"
        "  0    done: every projector acknowledged and answered what was asked (its source,\n"
        "       the values read back); every block read, written or equal; the scan asked\n"
        "       every address\n"
        "  1    not all done (a projector did not answer or refused, a file could not be\n"
        "       read or written, a block differs, no projector in the range, no block set,\n"
        "       the port failed after a frame had gone out, or the run was stopped by\n"
        "       Ctrl-C, SIGTERM or SIGHUP)\n"
        "  2    usage: the command line is wrong\n"
        "  3    the port is not available (no port chosen, it cannot be opened, or the line\n"
        "       cannot be locked) and no frame went out: the run may be started again; also\n"
        "       when the line's owner that ran the request ended before it was done\n"
        "  4    another Quorvane program holds the line and cannot take the request, or a\n"
        "       block program or scan runs on it\n"
        "  130  a second Ctrl-C ended the program at once (143 SIGTERM, 129 SIGHUP)\n")
        .arg(HighestPortNumber);
    // clang-format on
}
