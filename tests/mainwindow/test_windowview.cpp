// The menu "View" and the window that grows: a view chosen applies at once and is kept for the
// user; the logs take the room of a larger window while every other control keeps its place and
// size; the window never gets smaller than its least size and opens again where it was left, on
// the screens there are. The program runs on two screens side by side: 1920 x 1080 and, to its
// right, 1280 x 1024.

#include "ConfigHome.h"
#include "FakeCommPortDriver.h"
#include "FMain.h"
#include "Line.h"
#include "SettingsStore.h"
#include "ViewScheme.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace
{

struct TWindow {
    TFormMain form{Options()};
    TWindow()
    {
        form.Line->StopSendTick();
        form.TimerStartup->stop();
    }
    static TFormMainOptions Options()
    {
        TFormMainOptions options;
        options.port = std::make_unique<FakeCommPortDriver>();
        options.message = [](TMessageKind, const QString&) {};
        return options;
    }
    QAction* ViewEntry(const QString& caption) const
    {
        for (QAction* entry : form.View1->actions()) {
            if (QString(entry->text()).remove(u'&') == caption)
                return entry;
        }
        return nullptr;
    }
};

// Each control's place in its parent, of every control on the pages but the logs and what lies
// inside them.
QMap<QWidget*, QRect> FixedPlaces(const TFormMain& form, const QList<QWidget*>& logs)
{
    QMap<QWidget*, QRect> places;
    for (QWidget* page : {form.TabSheet1, form.TabSheet2, form.TabSheet3, form.TabSheet4}) {
        for (QWidget* control : page->findChildren<QWidget*>()) {
            const bool inLog = std::any_of(logs.cbegin(), logs.cend(), [control](QWidget* log) {
                return log == control || log->isAncestorOf(control);
            });
            if (!inLog)
                places.insert(control, control->geometry());
        }
    }
    return places;
}

} // namespace

class TestWindowView : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;

private slots:
    void initTestCase() { QVERIFY(configHome.IsValid()); }
    void cleanup()
    {
        ApplyView(TView::Normal);
        OpenPersonalSettings()->clear();
    }

    // "View" stands after the menus there were, its entries checked as the view applied.
    void viewMenu()
    {
        ApplyView(TView::Dark);
        TWindow w;
        const QList<QAction*> bar = w.form.menuBar()->actions();
        QCOMPARE(bar.size(), 4);
        QCOMPARE(bar[0], w.form.Exit1);
        QCOMPARE(bar[1], w.form.Tools1->menuAction());
        QCOMPARE(bar[2], w.form.Help1->menuAction());
        QCOMPARE(bar[3], w.form.View1->menuAction());
        QStringList captions;
        for (QAction* entry : w.form.View1->actions())
            captions.append(QString(entry->text()).remove(u'&') + (entry->isChecked() ? "*" : ""));
        QCOMPARE(captions, (QStringList{"Normal", "Dark*", "Night"}));
    }

    // A view chosen in the menu applies at once to the window already shown and to the boxes
    // still to come, and is kept for the user's next start; a view applied otherwise (the command
    // line's) is not kept.
    void choiceAppliesAtOnceAndIsKept_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("kept");
        QTest::newRow("night") << "Night"
                               << "night";
        QTest::newRow("dark") << "Dark"
                              << "dark";
        QTest::newRow("back to normal") << "Normal"
                                        << "normal";
    }
    void choiceAppliesAtOnceAndIsKept()
    {
        QFETCH(QString, caption);
        QFETCH(QString, kept);
        ApplyView(TView::Night == *ViewNamed(kept) ? TView::Dark : TView::Night);
        TWindow w;
        w.form.show();
        QVERIFY(!OpenPersonalSettings()->contains(ViewSettingName));

        w.ViewEntry(caption)->trigger();
        QCOMPARE(AppliedView(), *ViewNamed(kept));
        QVERIFY(w.ViewEntry(caption)->isChecked());
        QCOMPARE(w.form.MemoLog->palette().color(QPalette::Base),
                 QApplication::palette().color(QPalette::Base));
        QCOMPARE(w.form.palette().color(QPalette::Window),
                 QApplication::palette().color(QPalette::Window));
        QCOMPARE(OpenPersonalSettings()->value(ViewSettingName).toString(), kept);
        w.form.close();
        QCOMPARE(OpenPersonalSettings()->value(ViewSettingName).toString(), kept);
    }

    // The logs take the room beyond the least size (the send queue only its width, for "Clear
    // Sendqueue" stands below it); every other control keeps its place and size.
    void logsGrowControlsStay_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("least size") << QSize(800, 600);
        QTest::newRow("wider") << QSize(1400, 600);
        QTest::newRow("taller") << QSize(800, 1000);
        QTest::newRow("both") << QSize(1600, 1000);
    }
    void logsGrowControlsStay()
    {
        QFETCH(QSize, size);
        TWindow w;
        w.form.show();
        const QList<QWidget*> logs{w.form.MemoLog, w.form.MemoSendQueue, w.form.MemoLogFast,
                                   w.form.MemoLogBlocks};
        QList<QRect> least;
        for (QWidget* log : logs)
            least.append(log->geometry());
        const QMap<QWidget*, QRect> fixed = FixedPlaces(w.form, logs);
        QVERIFY(fixed.size() > 100);
        QCOMPARE(least[0], QRect(0, 224, 777, 321));

        w.form.resize(size);
        const QSize room = size - QSize(800, 600);
        QCOMPARE(w.form.MemoLog->geometry(), least[0].adjusted(0, 0, room.width(), room.height()));
        QCOMPARE(w.form.MemoSendQueue->geometry(), least[1].adjusted(0, 0, room.width(), 0));
        QCOMPARE(w.form.MemoLogFast->geometry(),
                 least[2].adjusted(0, 0, room.width(), room.height()));
        QCOMPARE(w.form.MemoLogBlocks->geometry(),
                 least[3].adjusted(0, 0, room.width(), room.height()));
        QCOMPARE(FixedPlaces(w.form, logs), fixed);
        // Each log still lies inside its page.
        for (QWidget* log : logs) {
            w.form.PageControl1->setCurrentWidget(log->parentWidget());
            QVERIFY2(log->parentWidget()->rect().contains(log->geometry()),
                     qPrintable(log->objectName()));
        }
    }

    void neverBelowTheLeastSize()
    {
        TWindow w;
        w.form.show();
        QCOMPARE(w.form.minimumSize(), QSize(800, 600));
        w.form.resize(500, 400);
        QCOMPARE(w.form.size(), QSize(800, 600));
        QCOMPARE(w.form.MemoLog->geometry(), QRect(0, 224, 777, 321));
    }

    // The window opens again where it was left, maximised when it was; a place on no screen any
    // more opens centred on the primary screen at the size it had.
    void placeKept_data()
    {
        QTest::addColumn<QRect>("left");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<QRect>("opened");
        QTest::newRow("on the primary screen")
            << QRect(100, 80, 1000, 700) << false << QRect(100, 80, 1000, 700);
        QTest::newRow("on the second screen")
            << QRect(2000, 100, 900, 640) << false << QRect(2000, 100, 900, 640);
        QTest::newRow("maximised")
            << QRect(100, 80, 1000, 700) << true << QRect(100, 80, 1000, 700);
        QTest::newRow("on a screen no longer there")
            << QRect(3400, 100, 900, 640) << false << QRect(510, 220, 900, 640);
    }
    void placeKept()
    {
        QFETCH(QRect, left);
        QFETCH(bool, maximised);
        QFETCH(QRect, opened);
        {
            TWindow w;
            w.form.show();
            w.form.setGeometry(left);
            if (maximised)
                w.form.showMaximized();
            QVERIFY(OpenPersonalSettings()->allKeys().isEmpty());
            w.form.close();
        }
        TWindow w;
        QCOMPARE(w.form.geometry(), opened);
        w.form.show();
        QCOMPARE(w.form.isMaximized(), maximised);
        QCOMPARE(w.form.normalGeometry(), opened);
    }
};

// Two screens for the offscreen window system, set before the application starts.
int main(int argc, char* argv[])
{
    QTemporaryDir screens;
    const QString file = screens.filePath("screens.json");
    QFile json(file);
    if (!json.open(QIODevice::WriteOnly) || json.write(R"({"screens": [
            {"name": "primary", "x": 0, "y": 0, "width": 1920, "height": 1080,
             "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
            {"name": "right", "x": 1920, "y": 0, "width": 1280, "height": 1024,
             "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
        qFatal("cannot write %s", qPrintable(file));
    json.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file).toLocal8Bit());
    QApplication application(argc, argv);
    TestWindowView test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_windowview.moc"
