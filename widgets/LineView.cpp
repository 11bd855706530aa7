#include "LineView.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace LineView
{

void Prepare(QPlainTextEdit* view)
{
    view->setUndoRedoEnabled(false);
}

QPlainTextEdit* NewView(QWidget* parent, const QRect& geometry, Wrap wrap)
{
    auto* view = new QPlainTextEdit(parent);
    view->setGeometry(geometry);
    view->setReadOnly(true);
    view->setLineWrapMode(wrap == Wrap::Lines ? QPlainTextEdit::WidgetWidth
                                              : QPlainTextEdit::NoWrap);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Prepare(view);
    return view;
}

int LineCount(const QPlainTextEdit* view)
{
    const QTextDocument* document = view->document();
    return document->isEmpty() ? 0 : document->blockCount();
}

// Line by line rather than through toPlainText(), which turns 0xA0 (no-break space) into a blank.
QStringList Lines(const QPlainTextEdit* view)
{
    const QTextDocument* document = view->document();
    if (document->isEmpty())
        return {};
    QStringList lines;
    lines.reserve(document->blockCount());
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}

QString Line(const QPlainTextEdit* view, int index)
{
    if (index < 0 || index >= LineCount(view))
        return {};
    return view->document()->findBlockByNumber(index).text();
}

void SetLines(QPlainTextEdit* view, const QStringList& lines)
{
    view->setPlainText(lines.join(QChar('\n')));
}

void InsertFirst(QPlainTextEdit* view, const QString& line)
{
    QTextCursor cursor(view->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(view->document()->isEmpty() ? line : line + QChar('\n'));
}

void Append(QPlainTextEdit* view, const QString& line)
{
    QTextCursor cursor(view->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(view->document()->isEmpty() ? line : QChar('\n') + line);
}

void RemoveFirst(QPlainTextEdit* view)
{
    QTextDocument* document = view->document();
    if (document->blockCount() <= 1) {
        document->clear();
        return;
    }
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void RemoveLast(QPlainTextEdit* view)
{
    QTextDocument* document = view->document();
    if (document->blockCount() <= 1) {
        document->clear();
        return;
    }
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

} // namespace LineView
