#pragma once

// The Tag rule of the controls that mirror a field: while the program itself shows a value in such
// a control, the control's Tag is 1 and its change handler does nothing, so an update never echoes
// back into the field.

#include <QObject>
#include <QVariant>

inline bool IsTagged(const QObject* control)
{
    return control->property("Tag").toInt() == 1;
}

template <typename Update> void UpdateTagged(QObject* control, Update update)
{
    control->setProperty("Tag", 1);
    update();
    control->setProperty("Tag", 0);
}
