#pragma once

// The file and directory of a request that the owner of a line runs for another program: the
// owner opens them from that program's working directory, and tells them in the words the
// program gave, so that the program prints what a run of its own prints ("read.txt", not the
// owner's "/home/show/read.txt").

#include "CtlRequest.h"

#include <QList>
#include <QString>
#include <utility>

class TGivenPaths
{
public:
    TGivenPaths() = default;
    // Makes the request's relative file and directory paths from directory, the asking program's
    // working directory.
    TGivenPaths(TCtlRequest& request, const QString& directory);

    // text, a line for people or a JSON object, with the paths made from the working directory
    // told as they were given.
    QString AsGiven(QString text) const;

private:
    // Each path as made and as given, in the words of a line for people and of JSON, with the
    // system's separators and with '/'.
    QList<std::pair<QString, QString>> Words;
};
