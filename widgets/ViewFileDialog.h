#pragma once

// The file and folder dialogs in the applied view. Normal keeps the platform's own dialog, the
// one the operator knows; Dark and Night use Qt's, which the view draws (the platform's stays
// light and covers the dark window), and at night its pictures of drives, folders and files are
// in the night's red as well.

class QFileDialog;
class QString;

// Sets the dialog up for the applied view; call it before the dialog shows.
void FitFileDialogToView(QFileDialog& dialog);

// Shows the dialog, fitted to the applied view, and gives the path chosen in it; empty when it
// was cancelled.
QString ChooseInFileDialog(QFileDialog& dialog);
