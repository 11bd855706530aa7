#pragma once

// Loads the network faces' library (quorvane-remote, RemoteFaces.h) when the operator first
// switches a face on, so that a program that never serves the network never maps the server's
// libraries. The library is taken only from fixed places, never from a place that the
// environment or the working directory names: where the installation puts it (beside the
// program on Windows, <bindir>/../lib/<multiarch>/quorvane/ elsewhere), then, for a program that
// runs from the build tree that made it, where that build tree puts it. Call it from the
// application's thread.

#include <QString>
#include <QStringList>

class IRemoteFaces;

// The folders that a program in programFolder looks in, in order: the installation's, then the
// build tree's for a program of that build tree only (a stale build tree beside an installation
// is never looked in).
QStringList RemoteFacesPlaces(const QString& programFolder);

// The library's entry, loaded the first time and the same ever after; nullptr, with why in words
// ("the network faces' library ... cannot be loaded: ..."), when it cannot be loaded (a later
// call tries again).
IRemoteFaces* LoadRemoteFaces(QString* why);

// Loads the library from the first of places that holds it; a library there that cannot be
// loaded is not passed over for one in a later place. Each call loads afresh.
IRemoteFaces* LoadRemoteFacesFrom(const QStringList& places, QString* why);
