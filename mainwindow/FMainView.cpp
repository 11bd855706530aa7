// Menu "View", the logs that grow with the window, and the window's place, kept per operator.

#include "FMain.h"

#include "SettingsStore.h"
#include "WindowPlace.h"

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>

namespace
{

// RestoreWindowPlace reads these two keys and SaveWindowPlace writes them; renaming one makes a
// place stored earlier unreadable.
const QString ValueWindowPlace = QStringLiteral("WindowPlace");
const QString ValueWindowMaximized = QStringLiteral("WindowMaximized");

// The screens' available areas, the primary screen first.
QList<QRect> AvailableScreens()
{
    // Without any screen primaryScreen() is null and the list comes back empty. The loop skips the
    // primary screen, which is already in front.
    QList<QRect> screens;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screens.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            screens.append(screen->availableGeometry());
    }
    return screens;
}

} // namespace

void TFormMain::BuildViewMenu()
{
    View1 = menuBar()->addMenu(QStringLiteral("&View"));
    ViewChoices = new QActionGroup(this);
    for (const auto& [view, caption] :
         {std::pair{TView::Normal, "&Normal"}, std::pair{TView::Dark, "&Dark"},
          std::pair{TView::Night, "N&ight"}}) {
        QAction* choice = View1->addAction(QString::fromLatin1(caption));
        choice->setCheckable(true);
        choice->setChecked(view == AppliedView());
        // ViewChosen finds the action by int(view), so the order of adding here must match the
        // numbers of TView.
        ViewChoices->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, view = view] { ViewChosen(view); });
    }
}

void TFormMain::ViewChosen(TView view)
{
    ApplyView(view);
    // setChecked() does not emit triggered, so this cannot call ViewChosen again; the exclusive
    // group unchecks the other choices.
    ViewChoices->actions().at(int(view))->setChecked(true);
    OpenPersonalSettings()->setValue(QString::fromLatin1(ViewSettingName), ViewName(view));
}

// Runs after the pages are built, because each view's geometry at this moment becomes the smallest
// it will have.
void TFormMain::BuildGrowingViews()
{
    const Qt::Orientations both = Qt::Horizontal | Qt::Vertical;
    // The traffic log, the event monitor and the block program log take the room to the right
    // and below; the send queue, with "Clear Sendqueue" below it, only that to the right.
    for (const auto& [view, grows] : {std::pair<QWidget*, Qt::Orientations>{MemoLog, both},
                                      {MemoSendQueue, Qt::Horizontal},
                                      {MemoLogFast, both},
                                      {MemoLogBlocks, both}})
        GrowingViews.append({view, view->geometry(), grows});
}

void TFormMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // A window smaller than LeastSize gives zero room instead of a negative one, so the views keep
    // at least their original size.
    const QSize room = (event->size() - LeastSize).expandedTo(QSize(0, 0));
    // Sizes are worked out from the stored least rectangle, not the current one, so repeated
    // resizing does not add up. With 100 by 50 of extra room, a view of 777 by 321 that grows both
    // ways becomes 877 by 371.
    for (const TGrowingView& each : GrowingViews) {
        each.view->setGeometry(
            each.least.adjusted(0, 0, each.grows.testFlag(Qt::Horizontal) ? room.width() : 0,
                                each.grows.testFlag(Qt::Vertical) ? room.height() : 0));
    }
}

void TFormMain::RestoreWindowPlace()
{
    setMinimumSize(LeastSize);
    const std::unique_ptr<QSettings> personal = OpenPersonalSettings();
    // With nothing stored, toRect() yields a null rectangle, which PlaceWindow has to handle. The
    // geometry is set before maximizing, so that the window has a normal size to return to.
    setGeometry(
        PlaceWindow(personal->value(ValueWindowPlace).toRect(), AvailableScreens(), LeastSize));
    if (personal->value(ValueWindowMaximized).toBool())
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TFormMain::SaveWindowPlace()
{
    const std::unique_ptr<QSettings> personal = OpenPersonalSettings();
    // normalGeometry() is the unmaximized rectangle even while the window is maximized; geometry()
    // would store the full screen as the normal size.
    personal->setValue(ValueWindowPlace, normalGeometry());
    personal->setValue(ValueWindowMaximized, isMaximized());
}
