#pragma once

// Text for a file or pipe read by Windows console programs.

#include <QByteArray>
#include <QString>

// text in the Windows code page codePage, "?" for each character that it lacks, lines ending in
// CR LF.
QByteArray CodePageText(const QString& text, unsigned codePage);
