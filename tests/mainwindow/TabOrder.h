#pragma once

// The keyboard's way through a page: the widgets that the Tab key reaches, in order, on a window
// that is shown and active.

#include "FMain.h"

#include <QApplication>
#include <QList>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

// Shows the page of the window and makes the window active, so that keys reach it.
inline bool ShowPage(TFormMain& form, QWidget* page)
{
    form.PageControl1->setCurrentWidget(page);
    form.show();
    QApplication::setActiveWindow(&form);
    return QTest::qWaitForWindowActive(&form);
}

// The widgets that focus goes to, one Tab after the other, from start on until it comes back to
// start (at most 200 steps).
inline QList<QWidget*> TabCycle(QWidget* start)
{
    QList<QWidget*> reached;
    start->setFocus(Qt::TabFocusReason);
    for (int step = 0; step < 200; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus == start)
            break;
        reached.append(focus);
    }
    return reached;
}
