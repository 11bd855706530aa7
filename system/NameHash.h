#pragma once

// A short name for any text, for the names of files and system objects that belong to it (a
// settings store's, a line's): 16 hexadecimal digits of the text's SHA-1, "0123456789abcdef".

#include <QString>

QString NameHash(const QString& text);
