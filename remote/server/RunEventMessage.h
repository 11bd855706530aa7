#pragma once

// A run's event as the WebSocket tells it, before its "id" or "job":
//   {"event":"result","result":{...}}  {"event":"warning","text":"..."}
//   {"event":"progress","text":"..."}  {"event":"finished","closing":{...},"status":0}
// The closing comes only with "finished": its own event tells nothing.

#include "RemoteFaces.h"

#include <QJsonObject>

// The message of event; empty for a Closing. closing: the run's closing object, once told.
QJsonObject RunEventMessage(const TRemoteRunEvent& event, const QJsonObject& closing);
