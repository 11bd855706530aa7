#pragma once

#include <QList>
#include <QString>

// text as a QR code: its modules row by row, true for dark, *width by *width; empty when it cannot
// be encoded.
QList<bool> EncodeQr(const QString& text, int* width);
