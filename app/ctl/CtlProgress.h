#pragma once

// The progress line of a run, for a person at a terminal: one line that each step writes over,
// wiped before a result line is printed, so that the results stand alone in the scroll-back.
// Hidden, it writes nothing: output to a file, a pipe or a program holds the results only.

#include <QString>

class TCtlProgress
{
public:
    explicit TCtlProgress(bool shown) : Shown(shown) {}

    void Show(const QString& text);
    // Takes the line away; the cursor stands at its start.
    void Wipe();

private:
    bool Shown;
    qsizetype Width = 0; // of the line written last
};
