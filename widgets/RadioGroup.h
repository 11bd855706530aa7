#pragma once

// A captioned group of radio buttons, one per entry, laid out in columns top to bottom and then
// left to right. ItemIndex is the chosen entry, -1 for none. `clicked` reports an operator's
// choice only; setting ItemIndex or the entries from code does not raise it. The arrow keys
// choose the next (down, right) or previous (up, left) entry, going round at either end.

#include "GroupBox.h"

#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

class TRadioGroup : public TGroupBox
{
    Q_OBJECT
public:
    explicit TRadioGroup(const QString& caption, QWidget* parent = nullptr);

    void SetColumns(int columns);
    int Columns() const { return ColumnCount; }

    void SetItems(const QStringList& items); // the chosen entry is reset to none
    QStringList Items() const;
    int Count() const { return int(Buttons.size()); }
    QRadioButton* Button(int index) const; // null when there is no such entry

    int ItemIndex() const;
    void SetItemIndex(int index); // an index without an entry chooses none

signals:
    void clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ArrangeButtons();

    QButtonGroup* Group = nullptr;
    QList<QRadioButton*> Buttons;
    int ColumnCount = 1;
};
