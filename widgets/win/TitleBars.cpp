#include "TitleBars.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <windows.h>
#include <dwmapi.h>

namespace
{

// The window attribute DWMWA_USE_IMMERSIVE_DARK_MODE: 20 since Windows 10 20H1, 19 on the
// builds before it (which refuse 20).
constexpr DWORD ImmersiveDarkMode = 20;
constexpr DWORD ImmersiveDarkModeBefore20H1 = 19;

bool Dark = false;

bool HasTitleBar(const QWidget* widget)
{
    return widget->windowType() == Qt::Window || widget->windowType() == Qt::Dialog;
}

// Asks Windows for the title bar; a Windows without dark title bars refuses both attributes.
void AskForTitleBar(QWidget* window)
{
    const BOOL dark = Dark ? TRUE : FALSE;
    const HWND handle = reinterpret_cast<HWND>(window->winId());
    if (FAILED(DwmSetWindowAttribute(handle, ImmersiveDarkMode, &dark, sizeof dark)))
        DwmSetWindowAttribute(handle, ImmersiveDarkModeBefore20H1, &dark, sizeof dark);
}

// Asks for the title bar of each window as it shows: its native window exists by then, and is
// not yet on the screen.
class TTitleBarKeeper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show && object->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(object);
            if (widget->isWindow() && HasTitleBar(widget))
                AskForTitleBar(widget);
        }
        return false;
    }
};

} // namespace

void SetTitleBarsDark(bool dark)
{
    static TTitleBarKeeper* keeper = nullptr;
    if (!keeper) {
        keeper = new TTitleBarKeeper(qApp);
        qApp->installEventFilter(keeper);
    }
    Dark = dark;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && HasTitleBar(window))
            AskForTitleBar(window);
    }
}
