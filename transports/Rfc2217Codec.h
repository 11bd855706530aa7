#pragma once

// The client side of Telnet COM port control (RFC 2217) over one connection to a serial device
// server: what to say first, the line settings, the doubling of 0xFF (IAC) in data, and the
// reading of what the server sends, which mixes line data with option negotiation, the answers to
// the line settings and the server's notifications. A request that the port refused once is not
// answered again, so a server that keeps asking cannot make the port answer without end.
//
// The codec holds no connection: it turns bytes into bytes, so that every rule can be checked
// byte for byte.

#include <array>
#include <QByteArray>
#include <QStringList>

class Rfc2217Codec
{
public:
    // Telnet commands and options used here.
    static constexpr quint8 Iac = 0xFF;
    static constexpr quint8 Dont = 0xFE;
    static constexpr quint8 Do = 0xFD;
    static constexpr quint8 Wont = 0xFC;
    static constexpr quint8 Will = 0xFB;
    static constexpr quint8 Sb = 0xFA;
    static constexpr quint8 Se = 0xF0;
    static constexpr quint8 Binary = 0;
    static constexpr quint8 SuppressGoAhead = 3;
    static constexpr quint8 ComPortOption = 44;

    // COM port control commands, client to server; the server answers each with its code + 100.
    static constexpr quint8 SetBaudRate = 1;
    static constexpr quint8 SetDataSize = 2;
    static constexpr quint8 SetParity = 3;
    static constexpr quint8 SetStopSize = 4;
    static constexpr quint8 SetControl = 5;
    static constexpr quint8 PurgeData = 12;
    static constexpr quint8 ServerOffset = 100;

    // Whether the server takes what the port asked for: not yet known, agreed, or refused.
    enum class Agreement { Asked, Agreed, Refused };

    // The bytes received, split into line data, what to send back at once, and what the server
    // reported that differs from what the port asked for (for example "the server reports 19200
    // baud, not 9600 baud").
    struct Decoded {
        QByteArray Data;
        QByteArray Reply;
        QStringList Differences;
    };

    // Right after connecting: binary transmission and no go-ahead both ways, and the offer to
    // control the COM port. Marks those options as asked for.
    QByteArray Greeting();
    // The line settings, once the server agreed to COM port control: 9600 baud, 8 data bits, no
    // parity, 1 stop bit, no flow control either way, DTR raised, RTS not, both buffers emptied.
    static QByteArray LineSettings();
    // Line data as it goes on the connection: every 0xFF doubled.
    static QByteArray EscapeData(const QByteArray& data);

    // Reads bytes from the server in any pieces; a command split between two pieces is completed
    // by the next one.
    Decoded Decode(const QByteArray& received);

    // COM port control.
    Agreement ComPortState() const;
    // Binary transmission, both ways: without it a server may change the byte 0x0D in frames.
    Agreement BinaryState() const;

private:
    // The Q method of RFC 1143 without queues: an option is off, asked for, on, or off after the
    // port refused a request for it.
    enum class OptionState : quint8 { Off, Asked, On, Refused };
    // Where the reader stands inside a command.
    enum class ReadState : quint8 { Data, Command, Option, Subnegotiation, SubnegotiationIac };
    // The parameters kept of one subnegotiation: the option, the command and a value of up to
    // four bytes. Longer ones are read to their end and not kept.
    static constexpr qsizetype KeptParameters = 6;

    static bool WeMay(quint8 option);
    static bool TheyMay(quint8 option);
    static Agreement AgreementOf(OptionState state);
    void ReadCommand(quint8 byte, Decoded& decoded);
    void Negotiate(quint8 verb, quint8 option, QByteArray& reply);
    void KeepParameter(quint8 byte);
    void ReadSubnegotiation(Decoded& decoded);

    std::array<OptionState, 256> Ours{};
    std::array<OptionState, 256> Theirs{};
    ReadState State = ReadState::Data;
    quint8 Verb = 0;
    QByteArray Parameters;
    qsizetype ParameterCount = 0;
    // The value of each line setting (speed, data size, parity, stop size) that the server last
    // reported differently from what was asked; 0 while none.
    std::array<quint32, 4> ReportedSettings{};
};
