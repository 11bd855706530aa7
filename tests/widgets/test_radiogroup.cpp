// The radio group: entries in columns, the chosen entry, and which changes it reports.

#include "RadioGroup.h"

#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

class TestRadioGroup : public QObject
{
    Q_OBJECT

private slots:
    // The group is never shown here, so the buttons' places must be right as soon as SetItems
    // returns.
    void entriesFillColumnsTopToBottom()
    {
        TRadioGroup group(QStringLiteral("Projector"));
        group.setGeometry(0, 0, 145, 153);
        group.SetColumns(2);
        // Filled row by row instead, entry 1 would stand beside entry 0 and the first check below
        // would fail.
        group.SetItems({"Addr 1", "Addr 2", "Addr 3", "Addr 4", "Addr 5"});

        // Three rows: entries 0..2 in the left column, 3..4 in the right one.
        QCOMPARE(group.Button(1)->x(), group.Button(0)->x());
        QVERIFY(group.Button(1)->y() > group.Button(0)->y());
        QVERIFY(group.Button(3)->x() > group.Button(2)->x());
        QCOMPARE(group.Button(3)->y(), group.Button(0)->y());
        // Given a rectangle, contains() asks for the whole button, not just its corner.
        for (int i = 0; i < group.Count(); ++i)
            QVERIFY(group.contentsRect().contains(group.Button(i)->geometry()));
    }

    void chosenEntry_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("chosen");
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("last") << 3 << 3;
        QTest::newRow("none") << -1 << -1;
        // Four entries take indexes 0 to 3; 4 clears the choice rather than stopping at 3 or
        // leaving the earlier entry chosen.
        QTest::newRow("beyond the entries") << 4 << -1;
    }
    void chosenEntry()
    {
        QFETCH(int, index);
        QFETCH(int, chosen);
        TRadioGroup group(QStringLiteral("g"));
        group.SetItems({"a", "b", "c", "d"});
        // No row expects 1, so a SetItemIndex that did nothing would fail; the -1 row also shows
        // that an existing choice is cleared.
        group.SetItemIndex(1);
        QSignalSpy clicked(&group, &TRadioGroup::clicked);

        group.SetItemIndex(index);

        QCOMPARE(group.ItemIndex(), chosen);
        // A choice set by the program sends no clicked, unlike one made by mouse or key in the
        // tests below.
        QCOMPARE(clicked.size(), 0);
    }

    void operatorChoiceIsReported()
    {
        TRadioGroup group(QStringLiteral("g"));
        group.resize(100, 100);
        group.SetItems({"a", "b", "c"});
        group.SetItemIndex(0);
        QSignalSpy clicked(&group, &TRadioGroup::clicked);

        // On its round mark: a radio button answers only over its mark and its text.
        QTest::mouseClick(group.Button(2), Qt::LeftButton, {},
                          QPoint(5, group.Button(2)->height() / 2));

        QCOMPARE(clicked.size(), 1);
        QCOMPARE(group.ItemIndex(), 2);
        // The entries exclude one another: choosing 2 must release 0.
        QVERIFY(!group.Button(0)->isChecked());
    }

    void arrowKeysChooseTheNextOrPreviousEntry_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("chosen");
        QTest::newRow("down") << 1 << int(Qt::Key_Down) << 2;
        QTest::newRow("right") << 1 << int(Qt::Key_Right) << 2;
        QTest::newRow("up") << 1 << int(Qt::Key_Up) << 0;
        QTest::newRow("left") << 1 << int(Qt::Key_Left) << 0;
        // With four entries, one step on from 3 is (3 + 1) % 4 = 0, and one back from 0 is 3;
        // these rows hold only while the test's list has four.
        QTest::newRow("down from the last goes round") << 3 << int(Qt::Key_Down) << 0;
        QTest::newRow("up from the first goes round") << 0 << int(Qt::Key_Up) << 3;
    }
    void arrowKeysChooseTheNextOrPreviousEntry()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, chosen);
        TRadioGroup group(QStringLiteral("g"));
        group.resize(100, 100);
        group.SetItems({"a", "b", "c", "d"});
        group.SetItemIndex(from);
        QSignalSpy clicked(&group, &TRadioGroup::clicked);

        QTest::keyClick(group.Button(from), Qt::Key(key));

        // One step reports once, not once for the entry left and again for the entry reached.
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(group.ItemIndex(), chosen);
        QVERIFY(!group.Button(from)->isChecked());
    }

    void newEntriesChooseNone()
    {
        TRadioGroup group(QStringLiteral("g"));
        group.SetItems({"a", "b"});
        group.SetItemIndex(1);
        // Index 1 would also fit the new list, so -1 proves that the choice goes with the old
        // entries and is not merely checked against the new count.
        group.SetItems({"c", "d", "e"});
        QCOMPARE(group.Items(), QStringList({"c", "d", "e"}));
        QCOMPARE(group.ItemIndex(), -1);
        group.SetItems({});
        QCOMPARE(group.Count(), 0);
        QCOMPARE(group.ItemIndex(), -1);
    }
};

QTEST_MAIN(TestRadioGroup)
#include "test_radiogroup.moc"
