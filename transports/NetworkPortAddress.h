#pragma once

// The address of a serial device server as the device text of a port names it:
// "tcp://HOST:PORT" for a server that passes the line's bytes through unchanged (its line settings
// made on the server), "rfc2217://HOST:PORT" for one that takes the line settings over Telnet COM
// port control. HOST is a name, an IPv4 address, or an IPv6 address in brackets.

#include <optional>
#include <QString>

struct NetworkPortAddress {
    enum class Kind { RawTcp, Rfc2217 };

    Kind Protocol = Kind::RawTcp;
    QString Host;
    quint16 Port = 0;

    // Whether text is meant as a network address (it begins with one of the two schemes), well
    // formed or not; any other text names a serial device.
    static bool IsNetworkText(const QString& text);
    // The address text names, or nothing when it is not a well-formed network address.
    static std::optional<NetworkPortAddress> Parse(const QString& text);
};
