#include "ViewScheme.h"

#include "NightIcon.h"
#include "TitleBars.h"

#include <array>
#include <cmath>
#include <QApplication>
#include <QEvent>
#include <QGraphicsEffect>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace
{

constexpr std::array<std::pair<TView, const char*>, 3> Names{
    {{TView::Normal, "normal"}, {TView::Dark, "dark"}, {TView::Night, "night"}}};

// The night's colours: all red, the text the brightest of them.
const QColor NightText(176, 0, 0);
const QColor NightDimText(104, 0, 0);
// Faces at night: a colour button's own hue may show in green and blue up to this much.
constexpr int NightTintGreenBlue = 36;
constexpr int NightTintRed = 72;

struct TSystemLook {
    QString styleName;
    QPalette palette;
};

std::optional<TSystemLook> SystemLook;
TView Applied = TView::Normal;

void SetRoles(QPalette& palette, QPalette::ColorGroup group,
              std::initializer_list<std::pair<QPalette::ColorRole, QColor>> roles)
{
    for (const auto& [role, colour] : roles)
        palette.setColor(group, role, colour);
}

QPalette DarkPalette()
{
    const QColor text(232, 232, 232);
    const QColor disabledText(170, 170, 170);
    QPalette palette;
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        SetRoles(palette, group,
                 {{QPalette::Window, QColor(45, 45, 48)},
                  {QPalette::WindowText, disabled ? disabledText : text},
                  {QPalette::Base, QColor(30, 30, 32)},
                  {QPalette::AlternateBase, QColor(40, 40, 44)},
                  {QPalette::ToolTipBase, QColor(62, 58, 36)},
                  {QPalette::ToolTipText, disabled ? disabledText : QColor(240, 238, 220)},
                  {QPalette::PlaceholderText, disabledText},
                  {QPalette::Text, disabled ? disabledText : text},
                  {QPalette::Button, QColor(60, 60, 64)},
                  {QPalette::ButtonText, disabled ? disabledText : text},
                  {QPalette::BrightText, QColor(255, 120, 120)},
                  {QPalette::Light, QColor(84, 84, 90)},
                  {QPalette::Midlight, QColor(70, 70, 75)},
                  {QPalette::Mid, QColor(40, 40, 43)},
                  {QPalette::Dark, QColor(25, 25, 27)},
                  {QPalette::Shadow, QColor(10, 10, 10)},
                  {QPalette::Highlight, disabled ? QColor(70, 70, 75) : QColor(38, 98, 170)},
                  {QPalette::HighlightedText, QColor(255, 255, 255)},
                  {QPalette::Link, QColor(120, 175, 255)},
                  {QPalette::LinkVisited, QColor(190, 150, 255)}});
    }
    return palette;
}

QPalette NightPalette()
{
    QPalette palette;
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor text = group == QPalette::Disabled ? NightDimText : NightText;
        SetRoles(palette, group,
                 {{QPalette::Window, QColor(0, 0, 0)},
                  {QPalette::WindowText, text},
                  {QPalette::Base, QColor(0, 0, 0)},
                  {QPalette::AlternateBase, QColor(14, 0, 0)},
                  {QPalette::ToolTipBase, QColor(22, 0, 0)},
                  {QPalette::ToolTipText, text},
                  {QPalette::PlaceholderText, NightDimText},
                  {QPalette::Text, text},
                  {QPalette::Button, QColor(26, 0, 0)},
                  {QPalette::ButtonText, text},
                  {QPalette::BrightText, NightText},
                  {QPalette::Light, QColor(60, 0, 0)},
                  {QPalette::Midlight, QColor(44, 0, 0)},
                  {QPalette::Mid, QColor(34, 0, 0)},
                  {QPalette::Dark, QColor(40, 0, 0)},
                  {QPalette::Shadow, QColor(0, 0, 0)},
                  {QPalette::Highlight, QColor(72, 0, 0)},
                  {QPalette::HighlightedText, NightText},
                  {QPalette::Link, NightText},
                  {QPalette::LinkVisited, NightDimText}});
    }
    return palette;
}

QColor Mixed(const QColor& from, const QColor& to, double share)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * share),
                            float(from.greenF() + (to.greenF() - from.greenF()) * share),
                            float(from.blueF() + (to.blueF() - from.blueF()) * share));
}

// The system's palette, with the grey of the hints in empty fields (often the text colour half
// transparent) darkened, or lightened, toward the text until it reads at 4.5 : 1 on the field.
QPalette ReadableSystemPalette(QPalette palette)
{
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor text = palette.color(group, QPalette::Text);
        const QColor base = palette.color(group, QPalette::Base);
        const QColor given = palette.color(group, QPalette::PlaceholderText);
        const QColor shown = Mixed(base, given, given.alphaF());
        QColor hint = shown;
        for (int step = 1; step <= 10 && ContrastRatio(hint, base) < 4.5; ++step)
            hint = Mixed(shown, text, step / 10.0);
        if (hint != shown)
            palette.setColor(group, QPalette::PlaceholderText, hint);
    }
    return palette;
}

// Replaces every pixel of the image by what `map` makes of it.
template <typename Map> void MapPixels(QImage& image, Map map)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = map(line[x]);
    }
}

int Brightest(QRgb pixel)
{
    return qMax(qRed(pixel), qMax(qGreen(pixel), qBlue(pixel)));
}

// Keeps a drawing within the night's limits: no channel above the night's text red, green and
// blue no higher than a face's tint (Fusion lays white sheens over buttons, progress bars and
// header sections).
void LimitToNight(QImage& image)
{
    MapPixels(image, [](QRgb pixel) {
        return qRgba(qMin(Brightest(pixel), NightText.red()),
                     qMin(qGreen(pixel), NightTintGreenBlue),
                     qMin(qBlue(pixel), NightTintGreenBlue), qAlpha(pixel));
    });
}

// Text fields draw their caret by inverting what lies under it, which turns the night's black
// white; this effect draws the field with every pixel brought down to the night's red.
class TNightFieldEffect : public QGraphicsEffect
{
public:
    using QGraphicsEffect::QGraphicsEffect;

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        const QPixmap field = sourcePixmap(Qt::DeviceCoordinates, &offset);
        QImage image = field.toImage().convertToFormat(QImage::Format_ARGB32);
        MapPixels(image, [](QRgb pixel) {
            return qRgba(qMin(Brightest(pixel), NightText.red()), 0, 0, qAlpha(pixel));
        });
        const QTransform kept = painter->worldTransform();
        painter->setWorldTransform(QTransform());
        painter->drawImage(offset, image);
        painter->setWorldTransform(kept);
    }
};

// Fusion, whose drawing follows the palette on every system, with every picture in shades of the
// night's red: button and tool button pictures, the pictures of item views (the file dialog's)
// and those of labels (a message box's symbol, the About box's picture).
class TNightStyle : public QProxyStyle
{
public:
    TNightStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    QPalette standardPalette() const override { return NightPalette(); }

    void polish(QWidget* widget) override
    {
        QProxyStyle::polish(widget);
        if (qobject_cast<QLineEdit*>(widget) && !widget->graphicsEffect())
            widget->setGraphicsEffect(new TNightFieldEffect(widget));
    }
    void unpolish(QWidget* widget) override
    {
        if (dynamic_cast<TNightFieldEffect*>(widget->graphicsEffect()))
            widget->setGraphicsEffect(nullptr);
        QProxyStyle::unpolish(widget);
    }
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_PanelButtonCommand || element == PE_PanelButtonBevel) {
            DrawLimited(painter, option->rect, [&](QPainter* buffer) {
                QProxyStyle::drawPrimitive(element, option, buffer, widget);
            });
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawItemPixmap(QPainter* painter, const QRect& rect, int alignment,
                        const QPixmap& pixmap) const override
    {
        QProxyStyle::drawItemPixmap(painter, rect, alignment, NightPicture(pixmap));
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (DrawNightIcon<QStyleOptionButton>(element, CE_PushButtonLabel, option, painter,
                                              widget) ||
            DrawNightIcon<QStyleOptionToolButton>(element, CE_ToolButtonLabel, option, painter,
                                                  widget) ||
            DrawNightIcon<QStyleOptionViewItem>(element, CE_ItemViewItem, option, painter, widget))
            return;
        if (element == CE_ProgressBarContents || element == CE_HeaderSection ||
            element == CE_Splitter || element == CE_SizeGrip) {
            DrawLimited(painter, option->rect, [&](QPainter* buffer) {
                QProxyStyle::drawControl(element, option, buffer, widget);
            });
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    // Draws the element with its picture in the night's shades when it is that element and has a
    // picture; false otherwise.
    template <typename Option>
    bool DrawNightIcon(ControlElement element, ControlElement pictured, const QStyleOption* option,
                       QPainter* painter, const QWidget* widget) const
    {
        const auto* given = qstyleoption_cast<const Option*>(option);
        if (element != pictured || !given || given->icon.isNull())
            return false;
        Option night = *given;
        night.icon = NightIcon(given->icon);
        QProxyStyle::drawControl(element, &night, painter, widget);
        return true;
    }

    // Draws into a picture of the rectangle, limits that to the night, and paints it.
    template <typename Draw>
    static void DrawLimited(QPainter* painter, const QRect& rect, Draw draw)
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QImage image(rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter buffer(&image);
            buffer.setRenderHints(painter->renderHints());
            buffer.translate(-rect.topLeft());
            draw(&buffer);
        }
        image = image.convertToFormat(QImage::Format_ARGB32);
        LimitToNight(image);
        painter->drawImage(rect.topLeft(), image);
    }
};

double LinearChannel(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

QString ViewName(TView view)
{
    for (const auto& [each, name] : Names) {
        if (each == view)
            return QString::fromLatin1(name);
    }
    return QString();
}

QStringList ViewNames()
{
    QStringList names;
    for (const auto& entry : Names)
        names.append(QString::fromLatin1(entry.second));
    return names;
}

std::optional<TView> ViewNamed(const QString& name)
{
    for (const auto& [view, each] : Names) {
        if (name.compare(QLatin1String(each), Qt::CaseInsensitive) == 0)
            return view;
    }
    return std::nullopt;
}

TView StartView(std::optional<TView> commandLine, const QString& kept, bool desktopPrefersDark)
{
    if (commandLine)
        return *commandLine;
    if (const std::optional<TView> chosen = ViewNamed(kept))
        return *chosen;
    return desktopPrefersDark ? TView::Dark : TView::Normal;
}

bool PaletteIsDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

void ApplyView(TView view)
{
    if (!SystemLook)
        SystemLook = TSystemLook{QApplication::style()->name(), QApplication::palette()};
    Applied = view;
    switch (view) {
    case TView::Normal:
        QApplication::setStyle(QStyleFactory::create(SystemLook->styleName));
        QApplication::setPalette(ReadableSystemPalette(SystemLook->palette));
        break;
    case TView::Dark:
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(DarkPalette());
        break;
    case TView::Night:
        QApplication::setStyle(new TNightStyle);
        QApplication::setPalette(NightPalette());
        break;
    }
    SetTitleBarsDark(view != TView::Normal);
    // Until the message loop runs, the application hands a new palette only to the widgets made
    // afterwards; the widgets made already (a window built before it is shown) take it here.
    QEvent changed(QEvent::ApplicationPaletteChange);
    for (QWidget* widget : QApplication::allWidgets())
        QCoreApplication::sendEvent(widget, &changed);
}

TView AppliedView()
{
    return Applied;
}

QColor FaceInView(const QColor& face, TView view)
{
    if (view != TView::Night)
        return face;
    return QColor(face.red() * NightTintRed / 255, face.green() * NightTintGreenBlue / 255,
                  face.blue() * NightTintGreenBlue / 255);
}

QColor CaptionOnFace(const QColor& face, TView view)
{
    if (view == TView::Night)
        return NightText;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return ContrastRatio(face, black) >= ContrastRatio(face, white) ? black : white;
}

QPixmap NightPicture(const QPixmap& picture)
{
    if (picture.isNull())
        return picture;
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    MapPixels(image, [](QRgb pixel) {
        return qRgba(Brightest(pixel) * NightText.red() / 255, 0, 0, qAlpha(pixel));
    });
    QPixmap night = QPixmap::fromImage(image);
    night.setDevicePixelRatio(picture.devicePixelRatio());
    return night;
}

double RelativeLuminance(const QColor& colour)
{
    return 0.2126 * LinearChannel(colour.red()) + 0.7152 * LinearChannel(colour.green()) +
           0.0722 * LinearChannel(colour.blue());
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}
