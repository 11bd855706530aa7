// The main window: its make-up, the settings store, the port and range choices, the projector
// list and unattended mode.

#include "BrowseEdit.h"
#include "ConfigHome.h"
#include "FakeCommPortDriver.h"
#include "FMain.h"
#include "Line.h"
#include "LineView.h"
#include "RadioGroup.h"
#include "TestFiles.h"

#include <memory>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace
{

// A window on a fake port whose timers tick only when the test says so; message boxes and the
// About box are recorded.
struct Window {
    QStringList errors;
    QStringList printed; // lines for standard error
    int aboutShown = 0;
    std::unique_ptr<TFormMain> form;

    Window()
    {
        TFormMainOptions options;
        options.port = std::make_unique<FakeCommPortDriver>();
        options.message = [this](TMessageKind kind, const QString& text) {
            if (kind == TMessageKind::Error)
                errors.append(text);
        };
        options.showAbout = [this] { ++aboutShown; };
        options.printError = [this](const QString& line) { printed.append(line); };
        form = std::make_unique<TFormMain>(std::move(options));
        form->Line->StopSendTick();
    }
    TFormMain* operator->() const { return form.get(); }
    // Closing the window writes the settings; destroying it does not.
    void Close() { form->close(); }
    void Destroy() { form.reset(); }
};

std::unique_ptr<QSettings> Store()
{
    return ProgramSettings();
}

// A value as another program finds it now: on Windows in the registry, elsewhere in the file on
// disk (read from a copy, not from this process's shared picture of the file).
QVariant StoredValue(const QString& key)
{
#ifdef Q_OS_WIN
    return Store()->value(key);
#else
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("copy.conf"));
    if (!QFile::copy(Store()->fileName(), copy))
        return QVariant();
    return QSettings(copy, QSettings::IniFormat).value(key);
#endif
}

QStringList Addresses(int first, int last)
{
    QStringList entries;
    for (int a = first; a <= last; ++a)
        entries.append(QStringLiteral("Addr %1").arg(a));
    return entries;
}

} // namespace

class TestWindow : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;

private slots:
    void initTestCase() { QVERIFY(configHome.IsValid()); }

    void init()
    {
        auto store = Store();
        store->clear();
        store->sync();
    }

    void firstStartWithoutSettings()
    {
        Window w;
        QCOMPARE(w->windowTitle(), QStringLiteral("Quorvane 708"));
        QCOMPARE(w->size(), QSize(800, 600));
        QStringList pages;
        for (int i = 0; i < w->PageControl1->count(); ++i)
            pages.append(w->PageControl1->tabText(i));
        QCOMPARE(pages, QStringList({"Fast Setup", "Config", "RCU", "Blocks"}));
        QCOMPARE(w->PageControl1->currentWidget(), w->TabSheet4);

        QCOMPARE(w->ComboBoxComPort->currentText(), QStringLiteral("NONE"));
        QCOMPARE(w->ComboBoxComPort->count(), 17);
        QCOMPARE(w->ComboBoxComPort->itemText(16), QStringLiteral("COM16"));
        QCOMPARE(w->ComboBoxFirstVPR->currentText(), QStringLiteral("Addr=1"));
        QCOMPARE(w->ComboBoxLastVPR->currentText(), QStringLiteral("Addr=6"));
        QCOMPARE(w->RadioGroupProjector->Items(), Addresses(1, 6));
        QCOMPARE(w->RadioGroupProjector->ItemIndex(), 0);
        QCOMPARE(w->CurrentProjector, 1);
        QCOMPARE(w->EditPath31->Path(), QString());
        QCOMPARE(w->EditPath232->Path(), QString());
        QCOMPARE(w->LabelTimeout->text(), QStringLiteral("100"));
        QCOMPARE(w->Labelaswercount->text(), QStringLiteral("0"));

        QVERIFY(w->TimerStartup->isActive());
        QVERIFY(w->TimerStartup->isSingleShot());
        QVERIFY(!w->TimerBlocks->isActive());
        QVERIFY(!w->Unattended);
    }

    void rangeAndProjectorChoices_data()
    {
        QTest::addColumn<int>("firstEntry"); // entry chosen in the lists, -1 for none
        QTest::addColumn<int>("lastEntry");
        QTest::addColumn<int>("projectorEntry"); // chosen in the projector list afterwards
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("chosen");

        QTest::newRow("first Addr=3, current stays 1")
            << 2 << -1 << -1 << Addresses(3, 6) << 1 << -1;
        QTest::newRow("last below first: empty list") << 2 << 0 << -1 << QStringList() << 1 << -1;
        QTest::newRow("Addr 4 with the range from 3") << 2 << -1 << 1 << Addresses(3, 6) << 4 << 1;
        QTest::newRow("whole range") << 0 << 15 << 15 << Addresses(1, 16) << 16 << 15;
        QTest::newRow("single address") << 4 << 4 << 0 << Addresses(5, 5) << 5 << 0;
    }
    void rangeAndProjectorChoices()
    {
        QFETCH(int, firstEntry);
        QFETCH(int, lastEntry);
        QFETCH(int, projectorEntry);
        QFETCH(QStringList, entries);
        QFETCH(int, current);
        QFETCH(int, chosen);

        Window w;
        if (firstEntry >= 0)
            w->ComboBoxFirstVPR->setCurrentIndex(firstEntry);
        if (lastEntry >= 0)
            w->ComboBoxLastVPR->setCurrentIndex(lastEntry);
        if (projectorEntry >= 0)
            QTest::mouseClick(w->RadioGroupProjector->Button(projectorEntry), Qt::LeftButton);

        QCOMPARE(w->RadioGroupProjector->Items(), entries);
        QCOMPARE(w->CurrentProjector, current);
        QCOMPARE(w->RadioGroupProjector->ItemIndex(), chosen);
    }

    void arrowKeysStepTheCurrentProjector()
    {
        Window w;
        w->ComboBoxFirstVPR->setCurrentIndex(2); // Addr 3 to Addr 6
        w->SetCurrentProjector(4);
        QTest::keyClick(w->RadioGroupProjector->Button(1), Qt::Key_Down);
        QCOMPARE(w->CurrentProjector, 5);
        QTest::keyClick(w->RadioGroupProjector->Button(2), Qt::Key_Left);
        QTest::keyClick(w->RadioGroupProjector->Button(1), Qt::Key_Up);
        QCOMPARE(w->CurrentProjector, 3);
    }

    void everyButtonWithoutWordsSaysWhatItDoes()
    {
        Window w;
        static const QRegularExpression word(QStringLiteral("\\w"));
        int buttons = 0;
        for (QAbstractButton* button : w.form->findChildren<QAbstractButton*>()) {
            // The scroll arrows of the page tabs and the menu bar's overflow button are the
            // toolkit's.
            const bool toolkits = qobject_cast<QTabBar*>(button->parentWidget()) ||
                                  button->objectName().startsWith("qt_");
            // Pictures, "+", "-", "...".
            if (button->text().contains(word) || toolkits)
                continue;
            ++buttons;
            QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->toolTip()));
            QVERIFY2(button->toolTip().startsWith(button->accessibleName()),
                     qPrintable(button->accessibleName()));
        }
        // Four arrows, Load, Save, three folder buttons, four brightness and contrast steps and
        // twelve colour steps.
        QCOMPARE(buttons, 25);
    }

    void currentProjectorReturnsToTheListWhenTheRangeCoversIt()
    {
        Window w;
        w->ComboBoxFirstVPR->setCurrentIndex(2);
        QCOMPARE(w->RadioGroupProjector->ItemIndex(), -1);
        w->ComboBoxFirstVPR->setCurrentIndex(0);
        QCOMPARE(w->RadioGroupProjector->ItemIndex(), 0);
        QCOMPARE(w->CurrentProjector, 1);
    }

    void storedValues_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<int>("comPort");
        QTest::addColumn<int>("comPortEntry");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("firstEntry");
        QTest::addColumn<int>("last");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("path232");

        QTest::newRow("valid") << QVariantMap{{"ComPort", 3},
                                              {"FirstProjector", 2},
                                              {"LastProjector", 9},
                                              {"BlockDirVersion2", "/srv/blocks 2.32"}}
                               << 3 << 3 << 2 << 1 << 9 << Addresses(2, 9) << "/srv/blocks 2.32";
        QTest::newRow("port beyond COM16 kept, no entry")
            << QVariantMap{{"ComPort", 20}} << 20 << -1 << 1 << 0 << 6 << Addresses(1, 6) << "";
        QTest::newRow("negative port")
            << QVariantMap{{"ComPort", -1}} << -1 << -1 << 1 << 0 << 6 << Addresses(1, 6) << "";
        QTest::newRow("text instead of integers")
            << QVariantMap{{"ComPort", "COM3"}, {"FirstProjector", "x"}, {"LastProjector", ""}} << 0
            << 0 << 1 << 0 << 6 << Addresses(1, 6) << "";
        QTest::newRow("integer beyond 32 bits") << QVariantMap{{"LastProjector", "4294967296"}} << 0
                                                << 0 << 1 << 0 << 6 << Addresses(1, 6) << "";
#ifndef Q_OS_WIN
        // A settings file holds a list as text; the registry holds a list of strings.
        QTest::newRow("list instead of a string: its text in the file")
            << QVariantMap{{"BlockDirVersion2", QStringList{"a", "b"}}} << 0 << 0 << 1 << 0 << 6
            << Addresses(1, 6) << "a, b";
#endif
        QTest::newRow("first projector 0") << QVariantMap{{"FirstProjector", 0}} << 0 << 0 << 0
                                           << -1 << 6 << Addresses(1, 6) << "";
        QTest::newRow("range far beyond 1..16: sixteen entries")
            << QVariantMap{{"FirstProjector", -2147483647 - 1}, {"LastProjector", 2147483647}} << 0
            << 0 << -2147483647 - 1 << -1 << 2147483647 << Addresses(1, 16) << "";
        QTest::newRow("range above 16: empty")
            << QVariantMap{{"FirstProjector", 17}, {"LastProjector", 20}} << 0 << 0 << 17 << -1
            << 20 << QStringList() << "";
    }
    void storedValues()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(int, comPort);
        QFETCH(int, comPortEntry);
        QFETCH(int, first);
        QFETCH(int, firstEntry);
        QFETCH(int, last);
        QFETCH(QStringList, entries);
        QFETCH(QString, path232);
        {
            auto store = Store();
            for (auto it = stored.cbegin(); it != stored.cend(); ++it)
                store->setValue(it.key(), it.value());
        }

        Window w;
        QCOMPARE(w->Line->ChosenPort(), comPort);
        QCOMPARE(w->ComboBoxComPort->currentIndex(), comPortEntry);
        QCOMPARE(w->FirstProjector, first);
        QCOMPARE(w->ComboBoxFirstVPR->currentIndex(), firstEntry);
        QCOMPARE(w->LastProjector, last);
        QCOMPARE(w->RadioGroupProjector->Items(), entries);
        QCOMPARE(w->CurrentProjector, first);
        QCOMPARE(w->EditPath232->Path(), path232);

        // Values without an entry go back unchanged.
        w.Close();
        auto store = Store();
        QCOMPARE(store->value("ComPort").toInt(), comPort);
        QCOMPARE(store->value("FirstProjector").toInt(), first);
        QCOMPARE(store->value("LastProjector").toInt(), last);
    }

    // A directory typed into the settings file by hand keeps what the operator wrote, also with a
    // comma outside quotes, which the file store reads as a list; closing writes it back as it was.
    void directoryTypedByHand_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("path");
        QTest::newRow("comma") << QByteArray("BlockDirVersion3=/srv/blocks/v3.1,dome")
                               << "/srv/blocks/v3.1,dome";
        QTest::newRow("commas and blanks")
            << QByteArray("BlockDirVersion3 = /srv/v3, old ,dome ") << "/srv/v3, old ,dome";
        QTest::newRow("in quotes")
            << QByteArray("BlockDirVersion3=\"/srv/blocks/v3.1,dome\"") << "/srv/blocks/v3.1,dome";
    }
    void directoryTypedByHand()
    {
#ifdef Q_OS_WIN
        QSKIP("the settings store is the registry, not a file");
#endif
        QFETCH(QByteArray, line);
        QFETCH(QString, path);
        WriteFile(Store()->fileName(), "[General]\nBlockDirVersion2=/srv/v2\n" + line + "\n");

        Window w;
        QCOMPARE(w->EditPath31->Path(), path);
        QCOMPARE(w->EditPath232->Path(), QStringLiteral("/srv/v2"));
        w.Close();
        QCOMPARE(Store()->value("BlockDirVersion3").toString(), path);
    }

    void choicesAreKeptAcrossARestart()
    {
        {
            Window w;
            w->ComboBoxComPort->setCurrentIndex(4);
            w->ComboBoxFirstVPR->setCurrentIndex(1);
            w->ComboBoxLastVPR->setCurrentIndex(10);
            w->EditPath31->SetPath("/data/v3.1");
            w->EditPath232->SetPath("/data/v2,32 \"old\"");
            w->EditBlockDir->SetPath("/data/work");
            w->show();
            w->Exit1->trigger();
            QVERIFY(!w->isVisible());
        }
        Window w;
        QCOMPARE(w->ComboBoxComPort->currentText(), QStringLiteral("COM4"));
        QCOMPARE(w->Line->ChosenPort(), 4);
        QCOMPARE(w->ComboBoxFirstVPR->currentText(), QStringLiteral("Addr=2"));
        QCOMPARE(w->ComboBoxLastVPR->currentText(), QStringLiteral("Addr=11"));
        QCOMPARE(w->RadioGroupProjector->Items(), Addresses(2, 11));
        QCOMPARE(w->CurrentProjector, 2);
        QCOMPARE(w->EditPath31->Path(), QStringLiteral("/data/v3.1"));
        QCOMPARE(w->EditPath232->Path(), QStringLiteral("/data/v2,32 \"old\""));
        QCOMPARE(w->EditBlockDir->Path(), QString());
        QVERIFY(w.errors.isEmpty());
    }

    // Told in the traffic log, and in a box for the operator; an unattended run, which no one
    // watches, says it on standard error instead and ends.
    void settingsThatCannotBeWrittenAreReported_data()
    {
        QTest::addColumn<bool>("unattended");
        QTest::newRow("attended") << false;
        QTest::newRow("unattended") << true;
    }
    void settingsThatCannotBeWrittenAreReported()
    {
#ifdef Q_OS_WIN
        QSKIP("the settings store is the registry, not a file");
#endif
        QFETCH(bool, unattended);
        Window w;
        w->ComboBoxComPort->setCurrentIndex(2);
        w->SetUnattended(unattended);
        // A folder where the settings file belongs: no one can write the file, not even root.
        const QString fileName = Store()->fileName();
        QFile::remove(fileName);
        QVERIFY(QDir().mkpath(fileName));
        w.Close(); // the box opens while the window closes, not when it is destroyed
        QVERIFY(!w->isVisible());
        const QStringList& reports = unattended ? w.printed : w.errors;
        QCOMPARE(reports.size(), 1);
        QVERIFY((unattended ? w.errors : w.printed).isEmpty());
        QVERIFY(LineView::Line(w->MemoLog, 0).contains(QDir::toNativeSeparators(fileName)));
        w.Destroy();
        QDir(fileName).removeRecursively();

        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports.first().contains(QDir::toNativeSeparators(fileName)),
                 qPrintable(reports.first()));
        QCOMPARE(reports.first().startsWith("quorvane: "), unattended);
    }

    // A session's end on Windows ends the program without closing its window: the settings are
    // written when the session manager asks for the program's data. A failure then can only go
    // to the log.
    void settingsAreWrittenWhenTheSessionEnds_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("written") << true;
        QTest::newRow("cannot be written") << false;
    }
    void settingsAreWrittenWhenTheSessionEnds()
    {
        QFETCH(bool, writable);
#ifdef Q_OS_WIN
        if (!writable)
            QSKIP("the settings store is the registry, not a file");
#endif
        Window w;
        w->show();
        w->SetComPortIndex(6);
        w->SetLastProjector(9);
        w->EditPath31->SetPath("/data/v3.1");
        const QString fileName = Store()->fileName();
        if (!writable) {
            QFile::remove(fileName);
            QVERIFY(QDir().mkpath(fileName));
        }
        w->CommitSessionData();
        QVERIFY(w->isVisible());
        QVERIFY(w.errors.isEmpty());
        if (writable) {
            QCOMPARE(Store()->value("ComPort").toInt(), 6);
            QCOMPARE(Store()->value("LastProjector").toInt(), 9);
            QCOMPARE(Store()->value("BlockDirVersion3").toString(), "/data/v3.1");
        } else {
            QVERIFY(LineView::Line(w->MemoLog, 0).contains(QDir::toNativeSeparators(fileName)));
            QDir(fileName).removeRecursively();
        }
    }

    // The settings are written each time the window closes; destroying it writes nothing.
    void settingsAreWrittenWhenTheWindowCloses()
    {
        Window w;
        w->SetComPortIndex(5);
        w.Close();
        QCOMPARE(Store()->value("ComPort").toInt(), 5);
        // Shown and closed again: written again, the store still in hand.
        w->show();
        w->SetComPortIndex(7);
        Store()->setValue("ComPort", 8); // by another program, while the window is open
        w.Close();
        QCOMPARE(Store()->value("ComPort").toInt(), 7);
        Store()->setValue("ComPort", 9);
        w.Destroy();
        QCOMPARE(Store()->value("ComPort").toInt(), 9);
        QVERIFY(w.errors.isEmpty());
    }

    // Each choice made through its control is written at once, the window still open: a
    // program ended from the Task Manager closes no window. Opening the window writes nothing.
    void eachChoiceIsWrittenWhenMade()
    {
        Window w;
        w->show();
        QVERIFY(Store()->allKeys().isEmpty());

        w->ComboBoxComPort->setCurrentIndex(4);
        QCOMPARE(StoredValue("ComPort").toInt(), 4);
        w->ComboBoxFirstVPR->setCurrentIndex(2);
        QCOMPARE(StoredValue("FirstProjector").toInt(), 3);
        w->ComboBoxLastVPR->setCurrentIndex(11);
        QCOMPARE(StoredValue("LastProjector").toInt(), 12);
        QTest::keyClicks(w->EditPath31->Edit(), "/data/v3.1");
        QCOMPARE(StoredValue("BlockDirVersion3").toString(), "/data/v3.1");
        w->EditPath232->SetFolderChooser([](const QString&) { return QString("/data/v2.32"); });
        w->EditPath232->BrowseButton()->click();
        QCOMPARE(StoredValue("BlockDirVersion2").toString(),
                 QDir::toNativeSeparators("/data/v2.32"));
        // The block directory field is not a setting.
        QTest::keyClicks(w->EditBlockDir->Edit(), "/data/work");
        QCOMPARE(Store()->allKeys().size(), 5);
        QVERIFY(w.errors.isEmpty());
    }

    // A choice that cannot be written is told in the traffic log, not in a box that would
    // open at every key typed; the window's closing tells it in a box.
    void choiceThatCannotBeWrittenIsLogged()
    {
#ifdef Q_OS_WIN
        QSKIP("the settings store is the registry, not a file");
#endif
        Window w;
        const QString fileName = Store()->fileName();
        QFile::remove(fileName);
        QVERIFY(QDir().mkpath(fileName));
        w->ComboBoxComPort->setCurrentIndex(3);
        QVERIFY(w.errors.isEmpty());
        QVERIFY(LineView::Lines(w->MemoLog).join('\n').contains(QDir::toNativeSeparators(fileName)));
        QDir(fileName).removeRecursively();
    }

    // The program as shipped ticks at the protocol's pace: a send tick of 50 ms, a sequencer
    // tick of one second (a projector needs that long to switch its source), and the look at the
    // command line one second after start.
    void shippedTimerIntervals_data()
    {
        QTest::addColumn<QString>("timer");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<bool>("singleShot");
        QTest::newRow("send tick") << "TimerSend" << 50 << false;
        QTest::newRow("sequencer tick") << "TimerBlocks" << 1000 << false;
        QTest::newRow("startup") << "TimerStartup" << 1000 << true;
    }
    void shippedTimerIntervals()
    {
        QFETCH(QString, timer);
        QFETCH(int, intervalMs);
        QFETCH(bool, singleShot);
        TFormMain form; // the options the program entry uses
        const QTimer* const timers[] = {&form.Line->SendTick(), form.TimerBlocks,
                                        form.TimerStartup};
        const QTimer* t = timers[timer == "TimerSend" ? 0 : timer == "TimerBlocks" ? 1 : 2];
        QCOMPARE(t->interval(), intervalMs);
        QCOMPARE(t->isSingleShot(), singleShot);
        // The send tick runs from the start, the startup timer is waiting, the sequencer is not.
        QCOMPARE(t->isActive(), timer != "TimerBlocks");
    }

    void programmaticChoicesDoNotEchoBack()
    {
        Window w;
        // The port list has no entry for 20; an echo of "no entry" would change the port.
        w->SetComPortIndex(20);
        QCOMPARE(w->Line->ChosenPort(), 20);
        QCOMPARE(w->ComboBoxComPort->currentIndex(), -1);
        QCOMPARE(w->ComboBoxComPort->property("Tag").toInt(), 0);

        w->SetCurrentProjector(9);
        QCOMPARE(w->CurrentProjector, 9);
        QCOMPARE(w->RadioGroupProjector->ItemIndex(), -1);
    }

    void unattendedMode()
    {
        Window w;
        w->SetUnattended(true);
        w->SetUnattended(true);
        QVERIFY(w->Unattended);
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QVERIFY(!w->Exit1->isEnabled());
        QVERIFY(!w->Tools1->menuAction()->isEnabled());
        QVERIFY(!w->Help1->menuAction()->isEnabled());
        QVERIFY(!w->PageControl1->isEnabled());
        QVERIFY(!w->RadioGroupProjector->isEnabledTo(w.form.get()));

        w->SetUnattended(false);
        QVERIFY(!w->Unattended);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(w->Exit1->isEnabled());
        QVERIFY(w->Tools1->menuAction()->isEnabled());
        QVERIFY(w->Help1->menuAction()->isEnabled());
        QVERIFY(w->PageControl1->isEnabled());
    }

    void closingWhileUnattendedRestoresTheCursor()
    {
        Window w;
        w->SetUnattended(true);
        w.Destroy();
        QVERIFY(!QApplication::overrideCursor());
    }

    // Every menu and item keeps its words and has an access key of its own among its neighbours.
    void menusHaveAccessKeys()
    {
        Window w;
        const auto checkKeys = [](const QList<QAction*>& actions, const QStringList& words) {
            QStringList captions;
            QList<QKeySequence> keys;
            for (const QAction* action : actions) {
                if (action->isSeparator())
                    continue;
                captions.append(QString(action->text()).remove('&'));
                const QKeySequence key = QKeySequence::mnemonic(action->text());
                QVERIFY2(!key.isEmpty(), qPrintable(action->text()));
                QVERIFY2(!keys.contains(key), qPrintable(action->text()));
                keys.append(key);
            }
            for (const QString& caption : words)
                QVERIFY2(captions.contains(caption), qPrintable(captions.join(", ")));
        };
        checkKeys(w->menuBar()->actions(), {"Exit", "Tools", "Help"});
        checkKeys(w->Tools1->actions(), {"Serial ports...", "Scan projectors...", "Remote access..."});
        checkKeys(w->Help1->actions(), {"About", "Open log folder"});
    }

    // Alt with a menu's key opens it; Alt alone shows which menu the keys now choose from.
    void altReachesTheMenus()
    {
        Window w;
        w->show();
        QApplication::setActiveWindow(w.form.get());
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        w->PageControl1->tabBar()->setFocus();

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(w->Tools1->isVisible(), 2000);
        w->Tools1->close();
        QTRY_VERIFY_WITH_TIMEOUT(!w->Tools1->isVisible(), 2000);

        w->PageControl1->tabBar()->setFocus();
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Alt);
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt);
        QCOMPARE(w->menuBar()->activeAction(), w->menuBar()->actions().first());
        QVERIFY(w->style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, w->menuBar()));
    }

    void aboutShowsTheAboutBox()
    {
        Window w;
        w->About1->trigger();
        QCOMPARE(w.aboutShown, 1);
    }
};

QTEST_MAIN(TestWindow)
#include "test_window.moc"
