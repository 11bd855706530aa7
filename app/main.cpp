// Program entry: the application title, the main window, the message loop.

#include "FMain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvane"));

    TFormMainOptions options;
    options.arguments = QApplication::arguments().mid(1);
    TFormMain FormMain(std::move(options));
    FormMain.show();
    return application.exec();
}
