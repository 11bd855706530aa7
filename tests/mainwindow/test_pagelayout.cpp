// The pages' controls at the screen scales of 96 and 120 dots per inch: each lies inside its page,
// none covers or touches another, and each caption fits its control. Qt scales the whole window by the
// scale factor, which must be set before the application is made: the program makes one
// application per scale and runs the cases under each.

#include "ConfigHome.h"
#include "FakeCommPortDriver.h"
#include "FMain.h"
#include "Line.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <vector>

namespace
{

// The controls placed on the page itself (not those inside a group or a log).
QList<QWidget*> PageControls(QWidget* page)
{
    return page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

QString Describe(const QWidget* control)
{
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        text = button->text();
    else if (const auto* label = qobject_cast<const QLabel*>(control))
        text = label->text();
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
        .arg(QLatin1String(control->metaObject()->className()), text)
        .arg(control->x())
        .arg(control->y())
        .arg(control->width())
        .arg(control->height());
}

// Whether a pixel at least lies between the two controls: controls that touch where the window
// is scaled by a fraction may share a row of screen pixels, where one draws over the other's
// frame.
bool Apart(const QWidget* one, const QWidget* other)
{
    return !one->geometry().adjusted(-1, -1, 1, 1).intersects(other->geometry());
}

// The width that the control's caption needs: a push button's text with the style's margins on
// both sides, a label's or a check box's whole size hint; 0 for a control without a caption.
int CaptionWidth(const QWidget* control)
{
    if (const auto* button = qobject_cast<const QPushButton*>(control))
        return button->fontMetrics().horizontalAdvance(button->text()) +
               2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    if (qobject_cast<const QLabel*>(control) || qobject_cast<const QCheckBox*>(control))
        return control->sizeHint().width();
    return 0;
}

} // namespace

class TestPageLayout : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;

    static TFormMainOptions Options()
    {
        TFormMainOptions options;
        options.port = std::make_unique<FakeCommPortDriver>();
        options.message = [](TMessageKind, const QString&) {};
        return options;
    }

private slots:
    void initTestCase() { QVERIFY(configHome.IsValid()); }

    void controlsApartAndWhole_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("fastsetup") << 0;
        QTest::newRow("config") << 1;
        QTest::newRow("rcu") << 2;
    }
    void controlsApartAndWhole()
    {
        QFETCH(int, page);
        TFormMain form(Options());
        form.Line->StopSendTick();
        form.TimerStartup->stop();
        form.PageControl1->setCurrentIndex(page);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QWidget* sheet = form.PageControl1->currentWidget();

        QStringList faults;
        const QList<QWidget*> controls = PageControls(sheet);
        for (qsizetype i = 0; i < controls.size(); ++i) {
            QWidget* control = controls[i];
            if (!control->isVisible())
                continue;
            if (!sheet->rect().contains(control->geometry()))
                faults.append(Describe(control) + " outside the page " +
                              QString::number(sheet->width()) + "x" +
                              QString::number(sheet->height()));
            if (const int needed = CaptionWidth(control); needed > control->width())
                faults.append(Describe(control) + " needs width " + QString::number(needed));
            for (qsizetype j = i + 1; j < controls.size(); ++j) {
                if (controls[j]->isVisible() && !Apart(control, controls[j]))
                    faults.append(Describe(control) + " touches " + Describe(controls[j]));
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }
};

int main(int argc, char** argv)
{
    int failed = 0;
    for (const char* scale : {"1", "1.25"}) {
        qputenv("QT_SCALE_FACTOR", scale);
        // The application takes its own options (-platform) out of the arguments it is given.
        std::vector<char*> arguments(argv, argv + argc);
        int count = argc;
        QApplication application(count, arguments.data());
        TestPageLayout test;
        qInfo("Screen scale %s", scale);
        failed += QTest::qExec(&test, count, arguments.data());
    }
    return failed;
}

#include "test_pagelayout.moc"
