/*
 * Checks functions that take a QPlainTextEdit by pointer and treat its text as a list of lines.
 * One table-driven test fills a view with SetLines, runs an operation chosen by name and reads the
 * result back through Lines, LineCount and Line; two more cover character codes and the undo
 * setting. Every test makes its own view, so none depends on another.
 */
#include "LineView.h"

#include <QPlainTextEdit>
#include <QTest>

// The line operations of a view whose lines are the data.
class TestLineView : public QObject
{
    Q_OBJECT
private slots:
    void operations_data()
    {
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("expected");
        // Stands for a view without lines. A text document holds one empty block even when blank,
        // yet LineCount must then answer 0, not 1.
        const QStringList none;
        QTest::newRow("insert first into empty") << none << "insertFirst" << QStringList{"new"};
        QTest::newRow("insert first on top")
            << QStringList{"a", "b"} << "insertFirst" << QStringList{"new", "a", "b"};
        QTest::newRow("append to empty") << none << "append" << QStringList{"new"};
        QTest::newRow("append at end")
            << QStringList{"a", "b"} << "append" << QStringList{"a", "b", "new"};
        QTest::newRow("remove first")
            << QStringList{"a", "b", "c"} << "removeFirst" << QStringList{"b", "c"};
        QTest::newRow("remove first of one") << QStringList{"a"} << "removeFirst" << none;
        QTest::newRow("remove first of none") << none << "removeFirst" << none;
        QTest::newRow("remove last")
            << QStringList{"a", "b", "c"} << "removeLast" << QStringList{"a", "b"};
        QTest::newRow("remove last of one") << QStringList{"a"} << "removeLast" << none;
        QTest::newRow("empty lines kept")
            << QStringList{"a", "", "b"} << "append" << QStringList{"a", "", "b", "new"};
    }

    void operations()
    {
        QFETCH(QStringList, start);
        QFETCH(QString, operation);
        QFETCH(QStringList, expected);
        QPlainTextEdit view;
        LineView::Prepare(&view);
        LineView::SetLines(&view, start);
        // A new operation needs its own branch: any name not matched here runs RemoveLast.
        if (operation == "insertFirst")
            LineView::InsertFirst(&view, "new");
        else if (operation == "append")
            LineView::Append(&view, "new");
        else if (operation == "removeFirst")
            LineView::RemoveFirst(&view);
        else
            LineView::RemoveLast(&view);
        QCOMPARE(LineView::Lines(&view), expected);
        QCOMPARE(LineView::LineCount(&view), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(LineView::Line(&view, i), expected[i]);
        // One past the end gives an empty string; with no lines left that is already index 0.
        QCOMPARE(LineView::Line(&view, expected.size()), QString());
    }

    // Block files are 8-bit text: every character code must come back as it went in.
    void eightBitCharactersSurvive()
    {
        QString line;
        // Leaves 253 characters. Code 0xA0 is among them, which Qt's own toPlainText() would turn
        // into an ordinary space.
        for (int code = 1; code < 256; ++code)
            if (code != '\n' && code != '\r')
                line.append(QChar(code));
        QPlainTextEdit view;
        LineView::SetLines(&view, {line, "x"});
        LineView::InsertFirst(&view, line);
        QCOMPARE(LineView::Lines(&view), (QStringList{line, line, "x"}));
    }

    // A long-running log must not keep an undo history of every line.
    void prepareTurnsUndoOff()
    {
        // Undo is on in a new QPlainTextEdit, so the check can pass only through Prepare.
        QPlainTextEdit view;
        LineView::Prepare(&view);
        QVERIFY(!view.isUndoRedoEnabled());
    }
};

QTEST_MAIN(TestLineView)
#include "test_lineview.moc"
