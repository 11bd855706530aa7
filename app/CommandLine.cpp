#include "CommandLine.h"

#include "FileVersionInfo.h"

namespace
{

// The Qt options for the window system, which differ between Windows and the rest.
#ifdef Q_OS_WIN
constexpr char WindowSystemOptions[] =
    "  -platform NAME        window system: windows, offscreen\n";
#else
constexpr char WindowSystemOptions[] =
    "  -platform NAME        window system: xcb, wayland, offscreen\n"
    "  -display DISPLAY      the X display to open\n";
#endif

} // namespace

std::optional<QString> TakeViewOption(QStringList& arguments)
{
    const QString option = QStringLiteral("--view");
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == option) {
            const QString name = i + 1 < arguments.size() ? arguments[i + 1] : QString();
            arguments.remove(i, qMin<qsizetype>(2, arguments.size() - i));
            return name;
        }
        if (arguments[i].startsWith(option + QLatin1Char('='))) {
            const QString name = arguments[i].mid(option.size() + 1);
            arguments.remove(i);
            return name;
        }
    }
    return std::nullopt;
}

TProgramRequest RequestOf(const QStringList& arguments)
{
    if (arguments == QStringList{QStringLiteral("--help")})
        return TProgramRequest::Help;
    if (arguments == QStringList{QStringLiteral("--version")})
        return TProgramRequest::Version;
    return TProgramRequest::Run;
}

QString HelpText()
{
    // clang-format off
    return QStringLiteral(
        "Usage: quorvane [switch] [Qt options]\n"
        "\n"
        "Controls up to sixteen Barco 708 projectors on one RS-232 line.\n"
        "\n"
        "Switches (only one, letters in any case):\n"
        "  /V3          write the block set for Digistar 3.1 into every projector of the range,\n"
        "               without an operator, and close with exit status 0 once every projector\n"
        "               was updated; a run that fails leaves the window open with an error box\n"
        "               for the operator, and the program ends with exit status 1 when it is\n"
        "               closed (a script that must not wait: quorvanectl fast-setup 3.1)\n"
        "  /V2          the same with the block set for Digistar 2.32\n"
        "  /C3          compare the blocks of every projector of the range with the block set\n"
        "               for Digistar 3.1, writing nothing, and close; exit status 0 when every\n"
        "               block is equal, 1 otherwise\n"
        "  /C2          the same with the block set for Digistar 2.32\n"
        "  --view NAME  start in the view NAME (normal, dark or night) this time; the menu\n"
        "               \"View\" chooses the view that later starts keep\n"
        "  --help       show this text and exit\n"
        "  --version    show the version and exit\n"
        "Another word that starts with / or - (and is no Qt option), or two of the switches\n"
        "above that start a run, end the program with exit status 2. Any other command line\n"
        "starts the program for the operator. --view may stand beside a switch.\n"
        "\n"
        "Qt options, among others:\n")
        + QLatin1String(WindowSystemOptions) + QStringLiteral(
        "  -style NAME           widget style, for example Fusion\n"
        "  -stylesheet FILE      a style sheet for the widgets\n"
        "  -reverse              lay the window out right to left\n"
        "  -qwindowgeometry G    the window's size and place, for example 800x600+0+0\n");
    // clang-format on
}

QString VersionText()
{
    const TFileVersionInfo info;
    return info.ProductName + QLatin1Char(' ') + info.FileVersion;
}

namespace
{

bool IsRunSwitch(const QString& word)
{
    // None of the letters V and C has another character that folds to it.
    for (const char* unattended : {"/V2", "/V3", "/C2", "/C3"}) {
        if (word.compare(QLatin1String(unattended), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

bool IsUnattendedStart(const QStringList& arguments)
{
    return arguments.size() == 1 && IsRunSwitch(arguments.first());
}

QString SwitchError(const QStringList& arguments)
{
    const QString known =
        QStringLiteral("The switches are /V3, /V2, /C3, /C2 (one of them), --view NAME, --help and "
                       "--version; "
                       "\"quorvane --help\" tells more.");
    QStringList runSwitches;
    for (const QString& word : arguments) {
        if (IsRunSwitch(word))
            runSwitches.append(word);
        else if ((word.startsWith('/') || word.startsWith('-')) && word != u"--help" &&
                 word != u"--version")
            return QStringLiteral("quorvane: unknown switch \"%1\".\n").arg(word) + known;
    }
    if (runSwitches.size() > 1)
        return QStringLiteral("quorvane: more than one switch that starts a run: %1.\n")
                   .arg(runSwitches.join(QStringLiteral(" "))) +
               known;
    return QString();
}
