#pragma once

// A request of a network face, as its JSON object names it, made into the request that
// quorvanectl would run for it: {"command": "key", "projector": 1, "key": "enter"}. What a remote
// client can name is only what it may touch: projectors, keys, switches, values and the two
// configured block sets. A command that names a file or a directory (read-block, write-block,
// read-all, write-all, compare with a directory), and any field beyond a command's own, is no
// request of the network; neither the port nor the range nor any setting can be given.

#include "CtlRequest.h"

#include <QJsonObject>
#include <QString>
#include <variant>

// The request, to run with JSON results; or why the object is no request of the network, in words.
std::variant<TCtlRequest, QString> RemoteRequestFromJson(const QJsonObject& object);
