#pragma once

#include "HttpAnswers.h"

// The page's files, served without a code from the Qt resources under :/remote/page/, with the
// headers that keep the page to itself (no foreign script, frame, form or referrer).
struct TPageFile {
    QByteArray Body;
    QByteArray ContentType;
};
// The file at path ("/", "/remote.js", "/remote.css"); false when path names none.
bool FindPageFile(const QString& path, TPageFile* file);
// The headers of every page file.
THeaders PageHeaders();
