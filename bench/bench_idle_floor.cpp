// The floor of idle CPU for a Qt window that ticks every 50 ms, as the send tick does: an empty
// window of the program's size and a timer whose handler does nothing. bench/desktop_figures.sh
// measures it beside Quorvane and CuteCom.

#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Idle floor"));
    window.resize(800, 600);
    window.show();
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, [] {});
    tick.start();
    return application.exec();
}
