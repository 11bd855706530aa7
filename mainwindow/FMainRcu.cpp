// The "RCU" page: remote-control keys, pause and text switches, colour setup.

#include "FMain.h"
#include "Line.h"

#include "GroupBox.h"
#include "RadioGroup.h"
#include "RepeatButton.h"
#include "UBarco.h"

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

using UBarco::Byte;
namespace Cmd = UBarco::Cmd;

// "Action" and "Action to all": the same four switches, for one projector or for the range.
struct SwitchButton {
    QPushButton* TFormMain::*single;
    QPushButton* TFormMain::*toAll;
    const char* caption;
    Byte function;
    Byte state;
    int left;
    int top;
};
const SwitchButton SwitchButtons[] = {
    {&TFormMain::ButtonPauseOn, &TFormMain::ButtonPauseOnAll, "Beamoff",
     UBarco::SwitchFunction::Pause, UBarco::SwitchState::On, 8, 16},
    {&TFormMain::ButtonPauseOff, &TFormMain::ButtonPauseOffAll, "On", UBarco::SwitchFunction::Pause,
     UBarco::SwitchState::Off, 80, 16},
    {&TFormMain::ButtonTextOn, &TFormMain::ButtonTextOnAll, "Text on",
     UBarco::SwitchFunction::OnScreenText, UBarco::SwitchState::On, 8, 40},
    {&TFormMain::ButtonTextOff, &TFormMain::ButtonTextOffAll, "Text off",
     UBarco::SwitchFunction::OnScreenText, UBarco::SwitchState::Off, 80, 40},
};

// The named keys of the remote control unit, speed buttons of 49 x 17.
struct KeyButton {
    QToolButton* TFormMain::*button;
    const char* caption;
    Byte code;
    int left;
    int top;
};
const KeyButton KeyButtons[] = {
    {&TFormMain::SpeedButtonAdjust, "Adjust", Cmd::KeyAdjust, 8, 16},
    {&TFormMain::SpeedButtonExit, "Exit", Cmd::KeyExit, 128, 16},
    {&TFormMain::SpeedButtonEnter, "Enter", Cmd::KeyEnter, 128, 72},
    {&TFormMain::SpeedButtonStandby, "Standby", Cmd::KeyStandby, 8, 96},
    {&TFormMain::SpeedButtonText, "Text", Cmd::KeyText, 64, 96},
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
    Byte code;
    int left;
    int top;
};
const ArrowButton ArrowButtons[] = {
    {&TFormMain::ButtonUp, "Cursor up", Direction::Up, Cmd::KeyCursorUp, 80, 16},
    {&TFormMain::ButtonLeft, "Cursor left", Direction::Left, Cmd::KeyCursorLeft, 56, 40},
    {&TFormMain::ButtonRight, "Cursor right", Direction::Right, Cmd::KeyCursorRight, 104, 40},
    {&TFormMain::ButtonDown, "Cursor down", Direction::Down, Cmd::KeyCursorDown, 80, 64},
};

// Brightness and contrast steps, buttons of 25 x 25 that repeat while held.
struct PotButton {
    TRepeatButton* TFormMain::*button;
    const char* caption;
    const char* name;
    Byte code;
    int left;
    int top;
};
const PotButton PotButtons[] = {
    {&TFormMain::ButtonBrightnessDown, "-", "Brightness down", Cmd::BrightnessDown, 104, 136},
    {&TFormMain::ButtonBrightnessUp, "+", "Brightness up", Cmd::BrightnessUp, 152, 136},
    {&TFormMain::ButtonContrastDown, "-", "Contrast down", Cmd::ContrastDown, 104, 176},
    {&TFormMain::ButtonContrastUp, "+", "Contrast up", Cmd::ContrastUp, 152, 176},
};

// The rows of "Colorsetup", top to bottom; "Read Values" reads them in this order.
struct ColourRow {
    TRepeatButton* TFormMain::*down;
    TRepeatButton* TFormMain::*up;
    QLabel* TFormMain::*value;
    const char* name;
    Byte valueId;
    Qt::GlobalColor face;
};
const ColourRow ColourRows[] = {
    {&TFormMain::ButtonRedGainDown, &TFormMain::ButtonRedGainUp, &TFormMain::LabelRedGain,
     "Red Gain", UBarco::ValueId::RedGain, Qt::red},
    {&TFormMain::ButtonRedCutOffDown, &TFormMain::ButtonRedCutOffUp, &TFormMain::LabelRedCutOff,
     "Red Cut Off", UBarco::ValueId::RedCutOff, Qt::darkRed},
    {&TFormMain::ButtonGreenGainDown, &TFormMain::ButtonGreenGainUp, &TFormMain::LabelGreenGain,
     "Green Gain", UBarco::ValueId::GreenGain, Qt::green},
    {&TFormMain::ButtonGreenCutOffDown, &TFormMain::ButtonGreenCutOffUp,
     &TFormMain::LabelGreenCutOff, "Green Cut Off", UBarco::ValueId::GreenCutOff, Qt::darkGreen},
    {&TFormMain::ButtonBlueGainDown, &TFormMain::ButtonBlueGainUp, &TFormMain::LabelBlueGain,
     "Blue Gain", UBarco::ValueId::BlueGain, Qt::cyan},
    {&TFormMain::ButtonBlueCutOffDown, &TFormMain::ButtonBlueCutOffUp, &TFormMain::LabelBlueCutOff,
     "Blue Cut Off", UBarco::ValueId::BlueCutOff, Qt::blue},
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

std::optional<Byte> KeyCode(const TFormMain& form, const QObject* sender)
{
    for (const KeyButton& key : KeyButtons) {
        if (sender == form.*key.button)
            return key.code;
    }
    for (int n = 0; n <= 9; ++n) {
        if (sender == form.SpeedButtonDigit[n])
            return Cmd::KeyDigit(n);
    }
    for (const ArrowButton& arrow : ArrowButtons) {
        if (sender == form.*arrow.button)
            return arrow.code;
    }
    return std::nullopt;
}

const SwitchButton* SwitchOf(const TFormMain& form, const QObject* sender)
{
    for (const SwitchButton& entry : SwitchButtons) {
        if (sender == form.*entry.single || sender == form.*entry.toAll)
            return &entry;
    }
    return nullptr;
}

} // namespace

void TFormMain::ButtonRCUClick(QObject* Sender)
{
    if (!IsProjectorAddress(CurrentProjector))
        return;
    const auto addr = Byte(CurrentProjector);
    QByteArray pending;
    if (const std::optional<Byte> code = KeyCode(*this, Sender)) {
        pending = UBarco::BuildCommand(addr, *code, 0, 0, 0, 0);
    } else if (const SwitchButton* entry = SwitchOf(*this, Sender)) {
        pending = UBarco::BuildSwitch(addr, entry->function, entry->state);
    } else if (Sender == ButtonReadColorset) {
        for (const ColourRow& row : ColourRows)
            Line->QueueFrame(UBarco::BuildReadValue(addr, row.valueId));
    } else {
        QueueBlockButtonFrames(Sender);
    }
    if (!pending.isEmpty())
        Line->QueueFrame(pending);
}

void TFormMain::ButtonChangePotClick(QObject* Sender)
{
    if (!IsProjectorAddress(CurrentProjector))
        return;
    const auto addr = Byte(CurrentProjector);
    QByteArray pending;
    std::optional<Byte> readBack;
    for (const PotButton& pot : PotButtons) {
        if (Sender == this->*pot.button)
            pending = UBarco::BuildCommand(addr, pot.code, 0, 0, 0, 0);
    }
    for (const ColourRow& row : ColourRows) {
        if (Sender == this->*row.up || Sender == this->*row.down) {
            const Byte step = Sender == this->*row.up ? UBarco::Step::Up : UBarco::Step::Down;
            pending = UBarco::BuildStep(addr, row.valueId, step);
            readBack = row.valueId;
        }
    }
    if (pending.isEmpty())
        return;
    Line->QueueFrame(pending);
    if (readBack)
        Line->QueueFrame(UBarco::BuildReadValue(addr, *readBack));
}

void TFormMain::ButtonToAllClick(QObject* Sender)
{
    const int kept = CurrentProjector;
    // Addresses outside 1..16 would queue nothing; the loop leaves them out.
    for (int address = FirstRangeAddress(); address <= LastRangeAddress(); ++address) {
        SetCurrentProjector(address);
        ButtonRCUClick(Sender);
    }
    SetCurrentProjector(kept);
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
