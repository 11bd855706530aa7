#pragma once

// Addresses as both network faces take and tell them.

#include <QHostAddress>
#include <QString>

// The address a face listens on for the host the operator chose: "0.0.0.0" every IPv4 address
// of this computer, "::" every address of both families, else the address named (null when the
// text is no address).
QHostAddress ListenAddress(const QString& host);
// A client's address as the day's log and the owner show it: an IPv4 address mapped into IPv6
// as the IPv4 address it is.
QString ClientAddress(const QHostAddress& address);
