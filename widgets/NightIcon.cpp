#include "NightIcon.h"

#include "ViewScheme.h"

#include <QIconEngine>
#include <QPainter>

namespace
{

// Draws the pictures of the icon it was made from, each turned to the night's shades when asked.
class TNightIconEngine : public QIconEngine
{
public:
    explicit TNightIconEngine(QIcon icon) : Icon(std::move(icon)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return NightPicture(Icon.pixmap(size, mode, state));
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        return NightPicture(Icon.pixmap(size, scale, mode, state));
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, ratio));
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon.availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new TNightIconEngine(Icon); }
    QString key() const override { return QStringLiteral("quorvane-night"); }

private:
    QIcon Icon;
};

} // namespace

QIcon NightIcon(const QIcon& icon)
{
    if (icon.isNull())
        return icon;
    return QIcon(new TNightIconEngine(icon));
}
