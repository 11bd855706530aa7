#include "RepeatButton.h"

#include "ViewScheme.h"

#include <QCoreApplication>
#include <QEvent>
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
    // The normal view has the system's style, which on Windows draws the system's face and ignores
    // the palette's; the other views' styles draw it.
    QStyle* const faceStyle = view == TView::Normal ? FaceColourStyle() : nullptr;
    if (faceStyle ? style() != faceStyle : testAttribute(Qt::WA_SetStyle))
        setStyle(faceStyle);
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
