#include "RepeatButton.h"

#include "ViewScheme.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTimer>

TRepeatButton::TRepeatButton(QWidget* parent) : TRepeatButton(QString(), parent) {}

TRepeatButton::TRepeatButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent), Timer(new QTimer(this))
{
    Timer->setTimerType(Qt::PreciseTimer);
    connect(Timer, &QTimer::timeout, this, &TRepeatButton::RepeatTick);
}

void TRepeatButton::SetFaceColor(const QColor& colour)
{
    Face = colour;
    ShowFace();
}

// The face as the applied view shows it, the caption in whichever of black and white reads better
// on it (at night, in the night's text colour).
void TRepeatButton::ShowFace()
{
    if (!Face.isValid())
        return;
    const TView view = AppliedView();
    const QColor face = FaceInView(Face, view);
    QPalette colours = palette();
    colours.setColor(QPalette::Button, face);
    colours.setColor(QPalette::ButtonText, CaptionOnFace(face, view));
    if (colours != palette())
        setPalette(colours);
}

void TRepeatButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // A new view reaches the button as a change of the application's palette.
    if (event->type() == QEvent::PaletteChange)
        ShowFace();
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
