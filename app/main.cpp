// Program entry: the command line's own requests, one program per settings store, the
// application title, the view, the main window, the About box, the message loop.

#include "CommandLine.h"
#include "Console.h"
#include "DailyLogFile.h"
#include "FAbout.h"
#include "FMain.h"
#include "DeskSettings.h"
#include "InstanceLock.h"
#include "LineIdentity.h"
#include "RunJournal.h"
#include "SettingsStore.h"
#include "StoredPortSettings.h"
#include "TerminationRequest.h"
#include "ViewScheme.h"

#include <memory>
#include <optional>
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>

namespace
{

// Prints what "--help" or "--version" asks for; false for a command line that runs the program.
bool AnswerRequest(const QStringList& arguments)
{
    const TProgramRequest request = RequestOf(arguments);
    if (request == TProgramRequest::Run)
        return false;
    PrintForCommandLine(stdout,
                        request == TProgramRequest::Help ? HelpText() : VersionText() + '\n');
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // "--help" and "--version" need no window system.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    std::optional<TView> view;
    if (const std::optional<QString> name = TakeViewOption(arguments)) {
        view = ViewNamed(*name);
        if (!view) {
            PrintForCommandLine(
                stderr, QStringLiteral("quorvane: there is no view \"%1\"; the views are %2\n")
                            .arg(*name, ViewNames().join(QStringLiteral(", "))));
            return 2;
        }
    }
    if (RequestOf(arguments) != TProgramRequest::Run) {
        const QCoreApplication core(argc, argv);
        AnswerRequest(arguments);
        return 0;
    }

    QApplication application(argc, argv);
    // The application title; not the display name, which would be appended to every caption.
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setWindowIcon(QIcon(TAboutBox::ProgramPicture()));
    arguments = QApplication::arguments().mid(1);
    TakeViewOption(arguments);
    // Beside Qt's options, such as "-style Fusion --help", the request is seen only now.
    if (AnswerRequest(arguments))
        return 0;
    // A mistyped switch would open the window without a word, where a script waits for a run.
    if (const QString error = SwitchError(arguments); !error.isEmpty()) {
        PrintForCommandLine(stderr, error + '\n');
        return 2;
    }
    // Why the program does not start: on standard error for a run that no one watches, in a box
    // otherwise.
    const auto refuse = [&arguments](const QString& text) {
        if (IsUnattendedStart(arguments))
            PrintForCommandLine(stderr, QStringLiteral("quorvane: ") + text + '\n');
        else
            QMessageBox::critical(nullptr, QStringLiteral("Quorvane"), text);
        return 1;
    };
    if (const QString file = IrregularSettingsFile(); !file.isEmpty())
        return refuse(
            QStringLiteral("The settings file \"%1\" is not a regular file: Quorvane does "
                           "not read it and does not start.")
                .arg(QDir::toNativeSeparators(file)));
    // Before any window shows, so that none flashes in another view's colours.
    ApplyView(StartView(view, OpenPersonalSettings()->value(ViewSettingName).toString(),
                        DesktopPrefersDark()));

    // A second window on the same settings would overwrite the first one's settings at exit. (The
    // line has an owner of its own: the window's port takes it, or reaches it through its owner.)
    const std::unique_ptr<SettingsStore> store = OpenSettingsStore();
    const QString settingsLocation = store->fileName();
    TInstanceLock lock(settingsLocation);
    if (!lock.TryLock())
        return refuse(QStringLiteral("Quorvane is already running."));

    std::unique_ptr<TAboutBox> AboutBox;
    TFormMainOptions options;
    options.arguments = arguments;
    options.showAbout = [&AboutBox] { AboutBox->exec(); };
    options.logDirectory = TDailyLogFile::StandardDirectory();
    // The journal of the window's block programs, for the line of its port as it starts.
    options.runJournal = TRunJournal::FileName(
        options.logDirectory, settingsLocation,
        LineIdentity(ReadPortSettings(*store).DeviceName(ReadDeskSettings(*store).ComPort)));
    TFormMain FormMain(std::move(options));
    AboutBox = std::make_unique<TAboutBox>();
    FormMain.show();
    // A request to end (a session's logout, a shutdown) closes the window as the operator would,
    // so that the settings are written, and ends the message loops of any box still open.
    TerminationRequest termination;
    QObject::connect(&termination, &TerminationRequest::Requested, &FormMain, [&FormMain] {
        FormMain.CloseWithoutQuestion();
        QApplication::quit();
    });
    const int status = application.exec();
    // A run started from the command line says in one line what it did, for the script that
    // started it.
    if (const QString closingLine = FormMain.ClosingLine(); !closingLine.isEmpty())
        PrintForCommandLine(stdout, closingLine + '\n');
    return status != 0 ? status : FormMain.ExitStatus();
}
