#include "QrCodeView.h"

#include "ViewScheme.h"

#include <QPainter>

TQrCodeView::TQrCodeView(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TQrCodeView::SetModules(const QList<bool>& modules, int width)
{
    const bool whole = width > 0 && modules.size() == qsizetype(width) * width;
    Modules = whole ? modules : QList<bool>();
    Width = whole ? width : 0;
    updateGeometry();
    update();
}

int TQrCodeView::ModulePixels() const
{
    if (Width == 0)
        return 0;
    return qMax(1, qMin(width(), height()) / (Width + 2 * QuietZone));
}

QRect TQrCodeView::CodeRect() const
{
    const int side = ModulePixels() * (Width + 2 * QuietZone);
    return QRect((width() - side) / 2, (height() - side) / 2, side, side);
}

QSize TQrCodeView::sizeHint() const
{
    const int side = PreferredModulePixels * (qMax(Width, 21) + 2 * QuietZone);
    return QSize(side, side);
}

QSize TQrCodeView::minimumSizeHint() const
{
    return sizeHint();
}

void TQrCodeView::paintEvent(QPaintEvent*)
{
    if (Width == 0)
        return;
    QPainter painter(this);
    const QColor light =
        AppliedView() == TView::Night ? palette().color(QPalette::WindowText) : QColor(Qt::white);
    const QRect code = CodeRect();
    const int module = ModulePixels();
    painter.fillRect(code, light);
    const QPoint origin = code.topLeft() + QPoint(QuietZone * module, QuietZone * module);
    for (int row = 0; row < Width; ++row) {
        for (int column = 0; column < Width; ++column) {
            if (Modules[row * Width + column])
                painter.fillRect(origin.x() + column * module, origin.y() + row * module, module,
                                 module, Qt::black);
        }
    }
}
