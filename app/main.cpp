// Program entry: the application title, the main window, the About box, the message loop.

#include "FAbout.h"
#include "FMain.h"

#include <memory>
#include <QApplication>
#include <QIcon>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // The application title; not the display name, which would be appended to every caption.
    QApplication::setApplicationName(QStringLiteral("Quorvane"));

    QApplication::setWindowIcon(QIcon(TAboutBox::ProgramPicture()));

    std::unique_ptr<TAboutBox> AboutBox;
    TFormMainOptions options;
    options.arguments = QApplication::arguments().mid(1);
    options.showAbout = [&AboutBox] { AboutBox->exec(); };
    TFormMain FormMain(std::move(options));
    AboutBox = std::make_unique<TAboutBox>();
    FormMain.show();
    const int status = application.exec();
    // A run started from the command line says in one line what it did, for the script that
    // started it.
    if (const QString closingLine = FormMain.ClosingLine(); !closingLine.isEmpty())
        QTextStream(stdout) << closingLine << Qt::endl;
    return status != 0 ? status : FormMain.ExitStatus();
}
