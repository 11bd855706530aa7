// The "RCU" page: remote-control keys, pause and text switches, colour setup.

#include "FMain.h"

#include "Desk.h"
#include "GroupBox.h"
#include "RadioGroup.h"
#include "RepeatButton.h"

#include <optional>
#include <QFontDatabase>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace
{

// Each button names the desk's command that it asks for (DeskCommandTable.h).

// "Action" and "Action to all": the same four switches, for one projector or for the range.
struct SwitchButton {
    QPushButton* TFormMain::*single;
    QPushButton* TFormMain::*toAll;
    const char* caption;
    const char* command;
    int left;
    int top;
};
const SwitchButton SwitchButtons[] = {
    {&TFormMain::ButtonPauseOn, &TFormMain::ButtonPauseOnAll, "Beamoff", "beam off", 8, 16},
    {&TFormMain::ButtonPauseOff, &TFormMain::ButtonPauseOffAll, "On", "beam on", 80, 16},
    {&TFormMain::ButtonTextOn, &TFormMain::ButtonTextOnAll, "Text on", "text on", 8, 40},
    {&TFormMain::ButtonTextOff, &TFormMain::ButtonTextOffAll, "Text off", "text off", 80, 40},
};

// The named keys of the remote control unit, speed buttons of 49 x 17.
struct KeyButton {
    QToolButton* TFormMain::*button;
    const char* caption;
    const char* command;
    int left;
    int top;
};
const KeyButton KeyButtons[] = {
    {&TFormMain::SpeedButtonAdjust, "Adjust", "key adjust", 8, 16},
    {&TFormMain::SpeedButtonExit, "Exit", "key exit", 128, 16},
    {&TFormMain::SpeedButtonEnter, "Enter", "key enter", 128, 72},
    {&TFormMain::SpeedButtonStandby, "Standby", "key standby", 8, 96},
    {&TFormMain::SpeedButtonText, "Text", "key text", 64, 96},
};

// Where digit n sits on the keypad, speed buttons of 25 x 17.
QPoint DigitPosition(int n)
{
    if (n == 0)
        return {40, 192};
    return {8 + 32 * ((n - 1) % 3), 120 + 24 * ((n - 1) / 3)};
}

// The cursor keys, drawn as arrows on buttons of 25 x 25 that repeat while held.
enum class Direction { Up, Down, Right, Left };
struct ArrowButton {
    TRepeatButton* TFormMain::*button;
    const char* name;
    Direction direction;
    const char* command;
    int left;
    int top;
};
const ArrowButton ArrowButtons[] = {
    {&TFormMain::ButtonUp, "Cursor up", Direction::Up, "key up", 80, 16},
    {&TFormMain::ButtonLeft, "Cursor left", Direction::Left, "key left", 56, 40},
    {&TFormMain::ButtonRight, "Cursor right", Direction::Right, "key right", 104, 40},
    {&TFormMain::ButtonDown, "Cursor down", Direction::Down, "key down", 80, 64},
};

// Brightness and contrast steps, buttons of 25 x 25 that repeat while held.
struct PotButton {
    TRepeatButton* TFormMain::*button;
    const char* caption;
    const char* name;
    const char* command;
    int left;
    int top;
};
const PotButton PotButtons[] = {
    {&TFormMain::ButtonBrightnessDown, "-", "Brightness down", "brightness down", 104, 136},
    {&TFormMain::ButtonBrightnessUp, "+", "Brightness up", "brightness up", 152, 136},
    {&TFormMain::ButtonContrastDown, "-", "Contrast down", "contrast down", 104, 176},
    {&TFormMain::ButtonContrastUp, "+", "Contrast up", "contrast up", 152, 176},
};

// The rows of "Colorsetup", top to bottom, in the order that "Read Values" reads them; each
// button steps the row's value and reads it back.
struct ColourRow {
    TRepeatButton* TFormMain::*down;
    TRepeatButton* TFormMain::*up;
    QLabel* TFormMain::*value;
    const char* name;
    const char* stepDown;
    const char* stepUp;
    Qt::GlobalColor face;
};
const ColourRow ColourRows[] = {
    {&TFormMain::ButtonRedGainDown, &TFormMain::ButtonRedGainUp, &TFormMain::LabelRedGain,
     "Red Gain", "red gain down", "red gain up", Qt::red},
    {&TFormMain::ButtonRedCutOffDown, &TFormMain::ButtonRedCutOffUp, &TFormMain::LabelRedCutOff,
     "Red Cut Off", "red cut off down", "red cut off up", Qt::darkRed},
    {&TFormMain::ButtonGreenGainDown, &TFormMain::ButtonGreenGainUp, &TFormMain::LabelGreenGain,
     "Green Gain", "green gain down", "green gain up", Qt::green},
    {&TFormMain::ButtonGreenCutOffDown, &TFormMain::ButtonGreenCutOffUp,
     &TFormMain::LabelGreenCutOff, "Green Cut Off", "green cut off down", "green cut off up",
     Qt::darkGreen},
    {&TFormMain::ButtonBlueGainDown, &TFormMain::ButtonBlueGainUp, &TFormMain::LabelBlueGain,
     "Blue Gain", "blue gain down", "blue gain up", Qt::cyan},
    {&TFormMain::ButtonBlueCutOffDown, &TFormMain::ButtonBlueCutOffUp, &TFormMain::LabelBlueCutOff,
     "Blue Cut Off", "blue cut off down", "blue cut off up", Qt::blue},
};

// A 16 x 16 arrow pointing up, turned to its direction, in the given colour.
QPixmap ArrowPixmap(Direction direction, const QColor& colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(8, 8);
    switch (direction) {
    case Direction::Up:
        break;
    case Direction::Right:
        painter.rotate(90);
        break;
    case Direction::Down:
        painter.rotate(180);
        break;
    case Direction::Left:
        painter.rotate(270);
        break;
    }
    QPainterPath arrow;
    arrow.moveTo(0, -7);
    arrow.lineTo(7, 0);
    arrow.lineTo(2.5, 0);
    arrow.lineTo(2.5, 7);
    arrow.lineTo(-2.5, 7);
    arrow.lineTo(-2.5, 0);
    arrow.lineTo(-7, 0);
    arrow.closeSubpath();
    painter.fillPath(arrow, colour);
    return pixmap;
}

QIcon ArrowIcon(Direction direction)
{
    QIcon icon;
    icon.addPixmap(ArrowPixmap(direction, Qt::red), QIcon::Normal);
    icon.addPixmap(ArrowPixmap(direction, Qt::gray), QIcon::Disabled);
    return icon;
}

TGroupBox* NewGroup(QWidget* page, const QString& caption, int left, int top, int width, int height)
{
    auto* group = new TGroupBox(caption, page);
    group->setGeometry(left, top, width, height);
    return group;
}

QToolButton* NewSpeedButton(QWidget* group, const QString& caption, QRect geometry)
{
    auto* button = new QToolButton(group);
    button->setText(caption);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(geometry);
    return button;
}

TRepeatButton* NewRepeatButton(QWidget* group, const QString& caption, int left, int top)
{
    auto* button = new TRepeatButton(caption, group);
    button->SetRepeatedClick(true);
    button->setGeometry(left, top, 25, 25);
    return button;
}

// A button whose face says little (a picture, "+" or "-") says what it does in its tool tip and
// to screen readers.
void DescribeRepeatButton(TRepeatButton* button, const QString& name)
{
    button->setAccessibleName(name);
    button->setToolTip(name + QStringLiteral(" (repeats while held down)"));
}

// The command of a key, switch or "Read Values" button; nothing for any other sender.
std::optional<QString> RcuCommand(const TFormMain& form, const QObject* sender)
{
    for (const KeyButton& key : KeyButtons) {
        if (sender == form.*key.button)
            return QString::fromLatin1(key.command);
    }
    for (int n = 0; n <= 9; ++n) {
        if (sender == form.SpeedButtonDigit[n])
            return DeskCommandTable::KeyCommand(QString::number(n));
    }
    for (const ArrowButton& arrow : ArrowButtons) {
        if (sender == form.*arrow.button)
            return QString::fromLatin1(arrow.command);
    }
    for (const SwitchButton& entry : SwitchButtons) {
        if (sender == form.*entry.single || sender == form.*entry.toAll)
            return QString::fromLatin1(entry.command);
    }
    if (sender == form.ButtonReadColorset)
        return QStringLiteral("read values");
    return std::nullopt;
}

// The command of a brightness, contrast or colour step button; nothing for any other sender.
std::optional<QString> StepCommand(const TFormMain& form, const QObject* sender)
{
    for (const PotButton& pot : PotButtons) {
        if (sender == form.*pot.button)
            return QString::fromLatin1(pot.command);
    }
    for (const ColourRow& row : ColourRows) {
        if (sender == form.*row.up)
            return QString::fromLatin1(row.stepUp);
        if (sender == form.*row.down)
            return QString::fromLatin1(row.stepDown);
    }
    return std::nullopt;
}

} // namespace

void TFormMain::ButtonRCUClick(QObject* Sender)
{
    QueueButtonCommand(Sender, CurrentProjector);
}

void TFormMain::ButtonChangePotClick(QObject* Sender)
{
    if (const std::optional<QString> command = StepCommand(*this, Sender))
        Desk->Queue(*command, CurrentProjector);
}

void TFormMain::ButtonToAllClick(QObject* Sender)
{
    for (const int address : Desk->Projectors(std::nullopt))
        QueueButtonCommand(Sender, address);
}

void TFormMain::QueueButtonCommand(QObject* Sender, int projector)
{
    if (const std::optional<QString> command = RcuCommand(*this, Sender))
        Desk->Queue(*command, projector);
    else
        QueueBlockButtonFrames(Sender, projector);
}

void TFormMain::BuildRcuPage()
{
    QWidget* page = TabSheet2;

    RadioGroupProjector = new TRadioGroup(QStringLiteral("Projector"), page);
    RadioGroupProjector->setGeometry(0, 0, 145, 153);
    RadioGroupProjector->SetColumns(2);
    connect(RadioGroupProjector, &TRadioGroup::clicked, this, &TFormMain::RadioGroupProjectorClick);

    TGroupBox* groupAction = NewGroup(page, QStringLiteral("Action"), 152, 0, 153, 65);
    TGroupBox* groupToAll = NewGroup(page, QStringLiteral("Action to all"), 312, 0, 153, 65);
    // One group's buttons after the other, so that Tab goes through "Action" before it reaches
    // "Action to all".
    for (const SwitchButton& entry : SwitchButtons) {
        QPushButton* single = new QPushButton(QString::fromLatin1(entry.caption), groupAction);
        single->setGeometry(entry.left, entry.top, 65, 17);
        connect(single, &QPushButton::clicked, this, [this, single] { ButtonRCUClick(single); });
        this->*entry.single = single;
    }
    for (const SwitchButton& entry : SwitchButtons) {
        QPushButton* toAll = new QPushButton(QString::fromLatin1(entry.caption), groupToAll);
        toAll->setGeometry(entry.left, entry.top, 65, 17);
        connect(toAll, &QPushButton::clicked, this, [this, toAll] { ButtonToAllClick(toAll); });
        this->*entry.toAll = toAll;
    }

    TGroupBox* groupRcu =
        NewGroup(page, QStringLiteral("Remote Control Unit Simulation"), 152, 72, 185, 217);
    for (const KeyButton& key : KeyButtons) {
        QToolButton* button = NewSpeedButton(groupRcu, QString::fromLatin1(key.caption),
                                             QRect(key.left, key.top, 49, 17));
        connect(button, &QToolButton::clicked, this, [this, button] { ButtonRCUClick(button); });
        this->*key.button = button;
    }
    for (int n = 0; n <= 9; ++n) {
        // "&n": the digit is the button's accelerator.
        QToolButton* button = NewSpeedButton(groupRcu, QStringLiteral("&%1").arg(n),
                                             QRect(DigitPosition(n), QSize(25, 17)));
        connect(button, &QToolButton::clicked, this, [this, button] { ButtonRCUClick(button); });
        SpeedButtonDigit[n] = button;
    }
    for (const ArrowButton& arrow : ArrowButtons) {
        TRepeatButton* button = NewRepeatButton(groupRcu, QString(), arrow.left, arrow.top);
        button->SetPicture(ArrowIcon(arrow.direction));
        DescribeRepeatButton(button, QString::fromLatin1(arrow.name));
        connect(button, &TRepeatButton::clicked, this, [this, button] { ButtonRCUClick(button); });
        this->*arrow.button = button;
    }
    // The arrow-down button shows only its picture, yet answers to M.
    ButtonDown->setShortcut(QKeySequence(Qt::ALT | Qt::Key_M));
    ButtonDown->setToolTip(QStringLiteral("Cursor down (M; repeats while held down)"));
    PlaceLabel(groupRcu, QStringLiteral("Brightness"), 104, 120);
    PlaceLabel(groupRcu, QStringLiteral("Contrast"), 104, 160);
    for (const PotButton& pot : PotButtons) {
        TRepeatButton* button =
            NewRepeatButton(groupRcu, QString::fromLatin1(pot.caption), pot.left, pot.top);
        DescribeRepeatButton(button, QString::fromLatin1(pot.name));
        connect(button, &TRepeatButton::clicked, this,
                [this, button] { ButtonChangePotClick(button); });
        this->*pot.button = button;
    }

    // Without Alt the accelerators work too while the focus is on the page, where nothing takes
    // text, or on the page tabs while this page is shown.
    const auto addPlainKey = [this, page](Qt::Key key, QAbstractButton* button) {
        auto* shortcut = new QShortcut(QKeySequence(key), page);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, button, [button] { button->animateClick(); });
        auto* onTabs = new QShortcut(QKeySequence(key), PageControl1->tabBar());
        onTabs->setContext(Qt::WidgetShortcut);
        connect(onTabs, &QShortcut::activated, button, [this, page, button] {
            if (PageControl1->currentWidget() == page)
                button->animateClick();
        });
    };
    for (int n = 0; n <= 9; ++n)
        addPlainKey(Qt::Key(Qt::Key_0 + n), SpeedButtonDigit[n]);
    addPlainKey(Qt::Key_M, ButtonDown);

    TGroupBox* groupColor = NewGroup(page, QStringLiteral("Colorsetup"), 344, 72, 209, 241);
    QFont valueFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    valueFont.setPixelSize(11);
    int top = 0;
    for (const ColourRow& row : ColourRows) {
        top += 32;
        TRepeatButton* down = NewRepeatButton(groupColor, QStringLiteral("-"), 8, top - 16);
        TRepeatButton* up = NewRepeatButton(groupColor, QStringLiteral("+"), 112, top - 16);
        DescribeRepeatButton(down, QString::fromLatin1(row.name) + QStringLiteral(" down"));
        DescribeRepeatButton(up, QString::fromLatin1(row.name) + QStringLiteral(" up"));
        for (TRepeatButton* button : {down, up}) {
            button->SetFaceColor(row.face);
            connect(button, &TRepeatButton::clicked, this,
                    [this, button] { ButtonChangePotClick(button); });
        }
        this->*row.down = down;
        this->*row.up = up;
        PlaceLabel(groupColor, QString::fromLatin1(row.name), 40, top - 10);
        QLabel* value = new QLabel(QStringLiteral("---"), groupColor);
        value->setFont(valueFont);
        value->move(152, top - 8);
        value->resize(QFontMetrics(valueFont).horizontalAdvance(QStringLiteral("100")) + 2,
                      QFontMetrics(valueFont).height());
        this->*row.value = value;
    }
    ButtonReadColorset = new QPushButton(QStringLiteral("Read Values"), groupColor);
    ButtonReadColorset->setGeometry(128, 208, 65, 17);
    connect(ButtonReadColorset, &QPushButton::clicked, this,
            [this] { ButtonRCUClick(ButtonReadColorset); });
}
