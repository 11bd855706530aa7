#pragma once

// The server side of Telnet COM port control (RFC 2217), as a serial device server speaks it: it
// agrees to binary transmission, to no go-ahead and to COM port control, takes the line settings
// the client gives, answers each with the setting now in force, and doubles 0xFF in line data.
//
// This is the simulator's own reading of the protocol, written apart from the program's, so that
// a mistake on one side shows on the other.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Sim
{

// The serial line settings a client has made.
struct LineSettings {
    quint32 Baud = 0;
    int DataBits = 0;
    QString Parity;
    QString StopBits;
    QString OutboundFlow;
    QString InboundFlow;
    QString Dtr;
    QString Rts;

    // For example "9600 baud, 8 data bits, parity NONE, 1 stop bit, outbound flow control NONE,
    // inbound flow control NONE, DTR ON, RTS OFF"; settings not made yet read "?".
    QString Text() const;
};

class TelnetComPort
{
public:
    struct Read {
        QByteArray Data;    // line data for the projectors
        QByteArray Reply;   // to send back to the client at once
        QStringList Events; // what the client did, one line each, for a traffic log
    };

    // Client bytes in any pieces.
    Read Receive(const QByteArray& bytes);
    // Line data as it goes to the client.
    static QByteArray Escape(const QByteArray& data);

    const LineSettings& Settings() const { return Line; }
    bool ComPortControlAgreed() const { return ClientOptions.contains(kComPortOption); }

private:
    static constexpr quint8 kComPortOption = 44;
    enum class Where { Data, AfterIac, AfterVerb, InSub, InSubAfterIac };

    void Command(quint8 byte, Read& read);
    void Option(quint8 verb, quint8 option, Read& read);
    void Subnegotiation(Read& read);

    Where State = Where::Data;
    quint8 Verb = 0;
    QByteArray Sub;
    // Options switched on: the client's (it said WILL, we said DO) and ours (the other way).
    QSet<quint8> ClientOptions;
    QSet<quint8> ServerOptions;
    LineSettings Line;
};

} // namespace Sim
