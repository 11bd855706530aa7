#include "RepeatButton.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

namespace
{

// The style of buttons with a face colour of their own: Fusion draws the palette's face, where a
// system's native style (Windows') draws the system's face and ignores it. One for the
// application, which owns it.
QStyle* FaceColourStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = QStyleFactory::create(QStringLiteral("Fusion"));
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

} // namespace

TRepeatButton::TRepeatButton(QWidget* parent) : TRepeatButton(QString(), parent) {}

TRepeatButton::TRepeatButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent), Timer(new QTimer(this))
{
    Timer->setTimerType(Qt::PreciseTimer);
    connect(Timer, &QTimer::timeout, this, &TRepeatButton::RepeatTick);
}

// The caption keeps whichever of black and white reads better on the face.
void TRepeatButton::SetFaceColor(const QColor& colour)
{
    setStyle(FaceColourStyle());
    QPalette colours = palette();
    colours.setColor(QPalette::Button, colour);
    colours.setColor(QPalette::ButtonText, colour.lightness() < 128 ? Qt::white : Qt::black);
    setPalette(colours);
}

void TRepeatButton::SetPicture(const QIcon& picture)
{
    setIcon(picture);
}

void TRepeatButton::SetRepeatedClick(bool on)
{
    RepeatOn = on;
    if (!on)
        Timer->stop();
}

// While the left button is held, the push button's own tracking keeps it down exactly while the
// pointer is over it.
void TRepeatButton::RepeatTick()
{
    if (!isDown())
        return;
    Timer->setInterval(RepeatInterval);
    emit clicked(isChecked());
}

void TRepeatButton::mousePressEvent(QMouseEvent* event)
{
    QPushButton::mousePressEvent(event);
    if (RepeatOn && event->button() == Qt::LeftButton && isDown())
        Timer->start(RepeatDelay);
}

void TRepeatButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Timer->stop();
    QPushButton::mouseReleaseEvent(event);
}
