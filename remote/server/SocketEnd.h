#pragma once

#include <functional>
#include <QObject>

// Calls ended when socket is destroyed, even once every connection of the socket's signals has
// been cut, as the HTTP server does when it hands a socket to the WebSocket server.
void OnSocketEnd(QObject* socket, std::function<void()> ended);
