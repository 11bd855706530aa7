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
        "               without an operator, and close; exit status 0 when every projector was\n"
        "               updated, 1 otherwise\n"
        "  /V2          the same with the block set for Digistar 2.32\n"
        "  /C3          compare the blocks of every projector of the range with the block set\n"
        "               for Digistar 3.1, writing nothing, and close; exit status 0 when every\n"
        "               block is equal, 1 otherwise\n"
        "  /C2          the same with the block set for Digistar 2.32\n"
        "  --help       show this text and exit\n"
        "  --version    show the version and exit\n"
        "Any other command line starts the program for the operator.\n"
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

bool IsUnattendedStart(const QStringList& arguments)
{
    if (arguments.size() != 1)
        return false;
    // None of the letters V and C has another character that folds to it.
    for (const char* unattended : {"/V2", "/V3", "/C2", "/C3"}) {
        if (arguments.first().compare(QLatin1String(unattended), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
