#include "GroupBox.h"

#include <QPainter>

TGroupBox::TGroupBox(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

void TGroupBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette::ColorGroup state = isEnabled() ? QPalette::Normal : QPalette::Disabled;
    const QFontMetrics metrics(font());
    const int captionMiddle = metrics.height() / 2;

    painter.setPen(palette().color(state, QPalette::Mid));
    painter.drawRect(rect().adjusted(0, captionMiddle, -1, -1));

    if (title().isEmpty())
        return;
    const QRect caption(6, 0, metrics.horizontalAdvance(title()) + 4, metrics.height());
    painter.fillRect(caption, palette().color(state, QPalette::Window));
    painter.setPen(palette().color(state, QPalette::WindowText));
    painter.drawText(caption, Qt::AlignCenter, title());
}
