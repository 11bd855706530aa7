// Fast setup: the page's two buttons, the look at the command line one second after start, and
// unattended mode as far as fast setup enters and leaves it.

#include "BlockRun.h"
#include "BrowseEdit.h"
#include "ConfigHome.h"
#include "FakeCommPortDriver.h"
#include "FMain.h"
#include "Line.h"
#include "LineView.h"

#include <memory>
#include <QApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace
{

const QString Dir31 = QStringLiteral("/srv/blocks/digistar 3.1");
const QString Dir232 = QStringLiteral("/srv/blocks/digistar 2.32");
const QString Heading31 = QStringLiteral("SSwitching Projectors to Version 3.1");
const QString Heading232 = QStringLiteral("Switching Projectors to Version 2.32");

// A window on a fake port with both set directories filled; the timers tick only when the test
// says so. Questions are answered with `answer` and counted; error boxes are recorded and
// `atErrorBox` runs as one opens.
struct Window {
    bool answer = true;
    QStringList questions;
    QStringList errors;
    std::function<void()> atErrorBox;
    std::unique_ptr<TFormMain> form;

    explicit Window(const QStringList& arguments = {})
    {
        TFormMainOptions options;
        options.port = std::make_unique<FakeCommPortDriver>();
        options.arguments = arguments;
        options.confirm = [this](const QString& text) {
            questions.append(text);
            return answer;
        };
        options.message = [this](TMessageKind kind, const QString& text) {
            if (kind != TMessageKind::Error)
                return;
            errors.append(text);
            if (atErrorBox)
                atErrorBox();
        };
        form = std::make_unique<TFormMain>(std::move(options));
        form->Line->StopSendTick();
        form->EditPath31->SetPath(Dir31);
        form->EditPath232->SetPath(Dir232);
    }
    ~Window()
    {
        if (form->Unattended)
            form->SetUnattended(false); // the busy cursor is the application's
    }
    TFormMain* operator->() const { return form.get(); }
};

bool CaptionFits(QPushButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect contents =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const QString caption = QString(button->text()).remove(u'&');
    return button->fontMetrics().horizontalAdvance(caption) <= contents.width();
}

QStringList Monitor(const QString& directory, const QString& heading)
{
    return {QStringLiteral("Writing all Blocks from ") + directory, QString(), heading};
}

} // namespace

class TestFastSetup : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;

private slots:
    void initTestCase() { QVERIFY(configHome.IsValid()); }
    // Each case starts from a first start's settings: the window writes each choice at once.
    void init() { ProgramSettings()->clear(); }

    void page()
    {
        Window w;
        QCOMPARE(w->ButtonV3->parentWidget(), w->TabSheet4);
        QCOMPARE(w->ButtonV3->text(), QStringLiteral("Set projectors to digistar version &3.1"));
        QCOMPARE(w->ButtonV3->geometry(), QRect(8, 8, 209, 25));
        QCOMPARE(w->ButtonV2->text(), QStringLiteral("Set projectors to digistar version &2.32"));
        QCOMPARE(w->ButtonV2->geometry(), QRect(264, 8, 209, 25));
        QCOMPARE(w->ProgressBar1->geometry(), QRect(8, 48, 465, 16));
        QCOMPARE(w->ProgressBar1->minimum(), 0);
        QCOMPARE(w->ProgressBar1->maximum(), 140);
        QCOMPARE(w->MemoLogFast->geometry(), QRect(8, 88, 465, 425));
        QCOMPARE(LineView::LineCount(w->MemoLogFast), 0);
        // The captions are not cut.
        for (QPushButton* button : {w->ButtonV3, w->ButtonV2})
            QVERIFY2(CaptionFits(button), qPrintable(button->text()));
    }

    // The command line, looked at once by the startup tick.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("directory"); // of the set that starts; empty: nothing starts
        QTest::addColumn<QString>("heading");

        QTest::newRow("/V3") << QStringList{"/V3"} << Dir31 << Heading31;
        QTest::newRow("/v3") << QStringList{"/v3"} << Dir31 << Heading31;
        QTest::newRow("/V2") << QStringList{"/V2"} << Dir232 << Heading232;
        QTest::newRow("/v2") << QStringList{"/v2"} << Dir232 << Heading232;
        QTest::newRow("no argument") << QStringList{} << ""
                                     << "";
        QTest::newRow("-V3") << QStringList{"-V3"} << ""
                             << "";
        QTest::newRow("/V3x") << QStringList{"/V3x"} << ""
                              << "";
        QTest::newRow("V3") << QStringList{"V3"} << ""
                            << "";
        QTest::newRow("/V3 with a blank") << QStringList{"/V3 "} << ""
                                          << "";
        QTest::newRow("/V") << QStringList{"/V"} << ""
                            << "";
        QTest::newRow("/V3 and a second argument") << QStringList{"/V3", "x"} << ""
                                                   << "";
        QTest::newRow("a first argument and /V3") << QStringList{"x", "/V3"} << ""
                                                  << "";
        QTest::newRow("/V2 twice") << QStringList{"/V2", "/V2"} << ""
                                   << "";
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, directory);
        QFETCH(QString, heading);

        Window w(arguments);
        QVERIFY(w->TimerStartup->isActive());
        w->TimerStartupTimer();
        QVERIFY(!w->TimerStartup->isActive());
        QVERIFY(w.questions.isEmpty()); // unattended: nothing is asked

        const bool starts = !directory.isEmpty();
        QCOMPARE(w->Unattended, starts);
        QCOMPARE(w->TimerBlocks->isActive(), starts);
        QCOMPARE(w->PageControl1->isEnabled(), !starts);
        QCOMPARE(w->EditBlockDir->Path(), directory);
        if (starts) {
            QCOMPARE(w->Run->SeqMode, 2); // write all
            QCOMPARE(LineView::Lines(w->MemoLogFast), Monitor(directory, heading));
            QCOMPARE(LineView::Line(w->MemoLogBlocks, 0),
                     QStringLiteral("Writing all Blocks from ") + directory);
        } else {
            QCOMPARE(LineView::LineCount(w->MemoLogFast), 0);
        }
    }

    // In attended use the buttons ask first; clicked by mouse or by their access key.
    void buttons_data()
    {
        QTest::addColumn<bool>("v3");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("heading");
        QTest::newRow("3.1 by mouse") << true << false << Dir31 << Heading31;
        QTest::newRow("2.32 by mouse") << false << false << Dir232 << Heading232;
        QTest::newRow("3.1 by Alt+3") << true << true << Dir31 << Heading31;
        QTest::newRow("2.32 by Alt+2") << false << true << Dir232 << Heading232;
    }

    void buttons()
    {
        QFETCH(bool, v3);
        QFETCH(bool, byKey);
        QFETCH(QString, directory);
        QFETCH(QString, heading);

        Window w;
        LineView::SetLines(w->MemoLogFast, {"an earlier run"});
        w->ProgressBar1->setValue(77);
        if (byKey) {
            w->show();
            QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
            QTest::keyClick(w.form.get(), v3 ? Qt::Key_3 : Qt::Key_2, Qt::AltModifier);
            QTRY_COMPARE_WITH_TIMEOUT(w.questions.size(), 1, 2000); // the button animates the click
        } else {
            QTest::mouseClick(v3 ? w->ButtonV3 : w->ButtonV2, Qt::LeftButton);
        }

        QCOMPARE(w.questions, QStringList{QStringLiteral(
                                  "Are you sure to write all blocks to the projectors ?")});
        QCOMPARE(LineView::Lines(w->MemoLogFast), Monitor(directory, heading));
        QCOMPARE(w->EditBlockDir->Path(), directory);
        QCOMPARE(w->ProgressBar1->value(), 0);
        QVERIFY(w->TimerBlocks->isActive());
        QVERIFY(!w->Unattended);
    }

    // Declined: the steps before the question stand, the block log is untouched, nothing runs.
    void declinedConfirmation()
    {
        Window w;
        w.answer = false;
        LineView::SetLines(w->MemoLogBlocks, {"Finished", "an earlier run"});
        w->ProgressBar1->setValue(140);
        w->ButtonV3Click();

        QCOMPARE(w.questions.size(), 1);
        QCOMPARE(w->EditBlockDir->Path(), Dir31);
        QCOMPARE(w->ProgressBar1->value(), 0);
        QCOMPARE(LineView::Lines(w->MemoLogFast), Monitor(Dir31, Heading31));
        QCOMPARE(LineView::Lines(w->MemoLogBlocks), QStringList({"Finished", "an earlier run"}));
        QVERIFY(!w->TimerBlocks->isActive());
    }

    // A fast setup during a run starts over as a write run of the chosen set once the operator
    // agrees to stop the run, with one question, and the run that gave way says so.
    void clickDuringARunStartsOver()
    {
        Window w;
        w->EditBlockDir->SetPath("/srv/backup");
        w->ButtonReadAllClick();
        w->TimerBlocksTimer();
        w->ButtonV2Click();
        QCOMPARE(w.questions, QStringList{"A block program is running (read all sources, at "
                                          "projector 1 source 3). Stop it and start fast setup "
                                          "2.32?"});
        QCOMPARE(w->Run->SeqMode, 2);
        QCOMPARE(w->Run->SeqStep, 0);
        QCOMPARE(w->Run->SeqProjector, w->FirstProjector);
        QCOMPARE(w->EditBlockDir->Path(), Dir232);
        QCOMPARE(LineView::Lines(w->MemoLogFast),
                 QStringList{"Interrupted at projector 1 source 3: read all sources gave way to "
                             "fast setup 2.32"} +
                     Monitor(Dir232, Heading232));
    }

    // Whoever started the program with a switch learns from its exit status whether every
    // projector was updated (the runs that succeed are the sequencer test's).
    void exitStatus_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("end"); // how the run ends: "abort" or "none"
        QTest::addColumn<int>("status");
        QTest::newRow("no switch") << QStringList{} << "none" << 0;
        QTest::newRow("/V3, aborted") << QStringList{"/V3"} << "abort" << 1;
        QTest::newRow("/V3, closed while running") << QStringList{"/V3"} << "none" << 1;
    }
    void exitStatus()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, end);
        QFETCH(int, status);
        Window w(arguments);
        w->TimerStartupTimer();
        if (end == "abort")
            w->Line->SetErrorFlag(true);
        if (end != "none")
            w->TimerBlocksTimer();
        QCOMPARE(w->ExitStatus(), status);
    }

    // A fast setup over a range without a projector starts nothing: the event monitor and an
    // error box say so, an unattended start hands the window back and exits with 1.
    void emptyRangeStartsNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("button") << QStringList{};
        QTest::newRow("/V3") << QStringList{"/V3"};
    }
    void emptyRangeStartsNothing()
    {
        QFETCH(QStringList, arguments);
        Window w(arguments);
        w->SetFirstProjector(5);
        w->SetLastProjector(2);
        if (arguments.isEmpty())
            w->ButtonV3Click();
        else
            w->TimerStartupTimer();

        const QString error =
            QStringLiteral("No projector in the range 5 to 2: nothing was read or written.");
        QVERIFY(w.questions.isEmpty());
        QCOMPARE(w.errors, QStringList{error});
        QCOMPARE(LineView::Lines(w->MemoLogFast), QStringList{error} + Monitor(Dir31, Heading31));
        QVERIFY(!w->TimerBlocks->isActive());
        QVERIFY(!w->Unattended);
        QVERIFY(w->PageControl1->isEnabled());
        QCOMPARE(w->ExitStatus(), arguments.isEmpty() ? 0 : 1);
    }

    // An unattended run that aborts hands the window back before the error box opens.
    void abortEndsUnattendedModeBeforeTheErrorBox()
    {
        Window w({"/V3"});
        w->TimerStartupTimer();
        QVERIFY(w->Unattended);
        bool unattendedAtTheBox = true;
        bool pagesEnabledAtTheBox = false;
        bool busyCursorAtTheBox = true;
        w.atErrorBox = [&] {
            unattendedAtTheBox = w->Unattended;
            pagesEnabledAtTheBox = w->PageControl1->isEnabled();
            busyCursorAtTheBox = QApplication::overrideCursor() != nullptr;
        };
        w->Line->SetErrorFlag(true);
        w->TimerBlocksTimer();

        QVERIFY(!w->TimerBlocks->isActive());
        QCOMPARE(w.errors.size(), 1);
        QVERIFY(!unattendedAtTheBox);
        QVERIFY(pagesEnabledAtTheBox);
        QVERIFY(!busyCursorAtTheBox);
    }
};

QTEST_MAIN(TestFastSetup)
#include "test_fastsetup.moc"
