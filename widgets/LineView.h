#pragma once

// A multi-line text view whose lines are the data: the send queue, the logs and the block view.
// An empty view has no lines; otherwise its lines are its text split at the line breaks.

#include <QString>
#include <QStringList>

class QPlainTextEdit;
class QRect;
class QWidget;

namespace LineView
{

// Makes a view fit to hold data lines: no undo history, which would grow without limit.
void Prepare(QPlainTextEdit* view);

enum class Wrap { None, Lines };
// A prepared view of data lines at its place: read-only for the operator (who may still select
// and copy), both scroll bars, long lines wrapped at the view's width or not.
QPlainTextEdit* NewView(QWidget* parent, const QRect& geometry, Wrap wrap);

int LineCount(const QPlainTextEdit* view);
QStringList Lines(const QPlainTextEdit* view);
QString Line(const QPlainTextEdit* view, int index); // empty when there is no such line
void SetLines(QPlainTextEdit* view, const QStringList& lines);
void InsertFirst(QPlainTextEdit* view, const QString& line);
void Append(QPlainTextEdit* view, const QString& line);
void RemoveFirst(QPlainTextEdit* view);
void RemoveLast(QPlainTextEdit* view);

} // namespace LineView
