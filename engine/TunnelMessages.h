#pragma once

// The messages of a tunnel, through which a program whose line another program owns runs its own
// line over the owner's (LineTunnel.h on the owner's side, TunnelPort.h on the other). Each is one
// JSON object of a TOwnerChannel:
//
//   {"hello":"tunnel","program":"quorvane","pid":1234}        the client, once connected
//   {"welcome":{"line":"/dev/ttyUSB0","owner":"quorvanectl serve","pid":99}}   the owner's answer
//   {"refused":"why"}                                        or its refusal
//   {"frame":"02000109000000000a"}                           client -> owner: one frame, hex
//   {"bytes":"06"}                                           owner -> client: bytes of the line
//   {"log":"> 02 00 ..."}                                    owner -> client: a traffic log line
//   {"ended":"why"}                                          owner -> client: the owner ends the
//                                                            tunnel, and why
//   {"running":"read all, at projector 1 source 3"}          client -> owner: the block program
//                                                            or scan the client runs now ("" none)
//   {"busy":"fast setup 3.1, for quorvanectl (process 7)"}   owner -> client: the block program or
//                                                            scan of another on the line ("" none)
//
// Bytes travel as hex digits, two per byte, without blanks.

#include <optional>
#include <QByteArray>
#include <QJsonObject>
#include <QLatin1String>
#include <QString>

namespace TunnelMessages
{

// What each message is, by its key.
inline constexpr QLatin1String HelloKey("hello");
inline constexpr QLatin1String WelcomeKey("welcome");
inline constexpr QLatin1String RefusedKey("refused");
inline constexpr QLatin1String FrameKey("frame");
inline constexpr QLatin1String BytesKey("bytes");
inline constexpr QLatin1String LogKey("log");
inline constexpr QLatin1String EndedKey("ended");
inline constexpr QLatin1String RunningKey("running");
inline constexpr QLatin1String BusyKey("busy");

// Who the owner is, as its welcome says.
struct TWelcome {
    QString Line;  // the line as opened: a device, a network address
    QString Owner; // the owning program: "quorvanectl serve", "quorvane"
    qint64 Pid = 0;
};

QJsonObject Hello(const QString& program, qint64 pid);
QJsonObject Welcome(const TWelcome& welcome);
// The welcome of a message; nothing when it is none.
std::optional<TWelcome> WelcomeOf(const QJsonObject& message);
QJsonObject Refused(const QString& why);
QJsonObject Frame(const QByteArray& frame);
QJsonObject Bytes(const QByteArray& bytes);
QJsonObject Log(const QString& line);
QJsonObject Ended(const QString& why);
QJsonObject Running(const QString& words);
QJsonObject Busy(const QString& words);

// The bytes that the message's value under key spells in hex; nothing when it is no string of
// hex digit pairs.
std::optional<QByteArray> HexValue(const QJsonObject& message, QLatin1String key);

} // namespace TunnelMessages
