#include "RadioGroup.h"

#include <QButtonGroup>
#include <QEvent>
#include <QKeyEvent>
#include <QRadioButton>

TRadioGroup::TRadioGroup(const QString& caption, QWidget* parent)
    : TGroupBox(caption, parent), Group(new QButtonGroup(this))
{
    // Exclusivity is handled by hand so that "no entry chosen" can be shown.
    Group->setExclusive(false);
    connect(Group, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* button) {
        for (QRadioButton* other : std::as_const(Buttons))
            other->setChecked(other == button);
        emit clicked();
    });
}

void TRadioGroup::SetColumns(int columns)
{
    ColumnCount = qMax(1, columns);
    ArrangeButtons();
}

void TRadioGroup::SetItems(const QStringList& items)
{
    qDeleteAll(Buttons);
    Buttons.clear();
    for (const QString& item : items) {
        auto* button = new QRadioButton(item, this);
        Group->addButton(button);
        button->installEventFilter(this);
        Buttons.append(button);
        button->show();
    }
    ArrangeButtons();
}

QStringList TRadioGroup::Items() const
{
    QStringList items;
    for (const QRadioButton* button : Buttons)
        items.append(button->text());
    return items;
}

QRadioButton* TRadioGroup::Button(int index) const
{
    return index >= 0 && index < Buttons.size() ? Buttons.at(index) : nullptr;
}

int TRadioGroup::ItemIndex() const
{
    for (int index = 0; index < Buttons.size(); ++index) {
        if (Buttons.at(index)->isChecked())
            return index;
    }
    return -1;
}

void TRadioGroup::SetItemIndex(int index)
{
    for (int other = 0; other < Buttons.size(); ++other)
        Buttons.at(other)->setChecked(other == index);
}

void TRadioGroup::resizeEvent(QResizeEvent* event)
{
    TGroupBox::resizeEvent(event);
    ArrangeButtons();
}

void TRadioGroup::changeEvent(QEvent* event)
{
    TGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        ArrangeButtons();
}

bool TRadioGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return TGroupBox::eventFilter(watched, event);
    const auto index = Buttons.indexOf(qobject_cast<QRadioButton*>(watched));
    int step = 0;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Down:
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Up:
    case Qt::Key_Left:
        step = -1;
        break;
    default:
        return TGroupBox::eventFilter(watched, event);
    }
    if (index < 0)
        return false;
    QRadioButton* next = Buttons.at((index + step + Buttons.size()) % Buttons.size());
    next->setFocus(Qt::TabFocusReason);
    next->click();
    return true;
}

// Entries share the space below the caption evenly: rows of equal height, columns of equal width.
void TRadioGroup::ArrangeButtons()
{
    if (Buttons.isEmpty())
        return;
    const int rows = (int(Buttons.size()) + ColumnCount - 1) / ColumnCount;
    const QRect area = contentsRect().adjusted(4, 0, -4, -2);
    const int columnWidth = area.width() / ColumnCount;
    const int rowHeight = area.height() / rows;
    for (int index = 0; index < Buttons.size(); ++index) {
        const int column = index / rows;
        const int row = index % rows;
        Buttons.at(index)->setGeometry(area.left() + column * columnWidth,
                                       area.top() + row * rowHeight, columnWidth, rowHeight);
    }
}
