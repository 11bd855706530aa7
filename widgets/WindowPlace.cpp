#include "WindowPlace.h"

namespace
{

qint64 Area(const QRect& rect)
{
    return rect.isValid() ? qint64(rect.width()) * rect.height() : 0;
}

} // namespace

QRect PlaceWindow(const QRect& kept, const QList<QRect>& screens, const QSize& minimum)
{
    const QSize wanted = kept.isValid() ? kept.size().expandedTo(minimum) : minimum;
    if (screens.isEmpty())
        return QRect(kept.isValid() ? kept.topLeft() : QPoint(), wanted);
    QRect screen = screens.first();
    qint64 held = 0;
    for (const QRect& each : screens) {
        if (kept.isValid() && Area(each.intersected(kept)) > held) {
            held = Area(each.intersected(kept));
            screen = each;
        }
    }
    const QRect place(kept.topLeft(), wanted);
    if (kept.isValid() && screen.contains(place))
        return place;
    QRect centred(QPoint(), wanted.boundedTo(screen.size()).expandedTo(minimum));
    centred.moveCenter(screen.center());
    // On a screen smaller than the window its top left stays on the screen, with the menu.
    centred.moveTopLeft(
        QPoint(qMax(centred.left(), screen.left()), qMax(centred.top(), screen.top())));
    return centred;
}
