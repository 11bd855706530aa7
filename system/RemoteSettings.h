#pragma once

// The network faces' settings, per user and in a store of their own (organisation "Sandvale",
// application "Quorvane Remote": ~/.config/Sandvale/Quorvane Remote.conf, or the registry key
// HKEY_CURRENT_USER\Software\Sandvale\Quorvane Remote), never in the desk's settings store, whose
// values the programs hand to the line's owner with each request. Every face is off until the
// operator switches it on, and the remote page listens on loopback until told otherwise.

#include <memory>
#include <QSettings>
#include <QString>

struct TRemoteSettings {
    // The remote page, its HTTP interface and WebSocket.
    bool ServePage = false;
    QString PageHost = QStringLiteral("127.0.0.1"); // an address of this computer, or 0.0.0.0
    quint16 PagePort = 8090;
    // PJLink: projector n of the range on PjlinkBasePort + n - 1.
    bool ServePjlink = false;
    quint16 PjlinkBasePort = 4352;

    bool operator==(const TRemoteSettings&) const = default;
};

// The highest PJLink base port: projector 16 still has a port above it.
inline constexpr quint16 HighestPjlinkBasePort = 65535 - 15;

// The settings of the store; a value that is missing or malformed (a port out of range, an empty
// address) is its default.
TRemoteSettings ReadRemoteSettings(const QSettings& store);
void WriteRemoteSettings(QSettings& store, const TRemoteSettings& settings);

// The user's store of the network faces' settings, as described at the top.
std::unique_ptr<QSettings> OpenRemoteSettings();
