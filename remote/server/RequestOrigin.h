#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

// Where a request comes from and which site sent it. A request must name this computer in its
// Host header (an address of this computer, "localhost" or this computer's name), so that a
// foreign name resolved to this computer (DNS rebinding) reaches nothing, and an Origin header,
// when a browser sends one, must be the page's own: http:// and the Host header.
bool IsOwnHost(const QByteArray& host);
bool IsOwnOrigin(const QByteArray& origin, const QByteArray& host);


