#include "Rfc2217Codec.h"

#include <initializer_list>

namespace
{

// Control settings of SET-CONTROL.
constexpr quint8 NoFlowControlOutbound = 1;
constexpr quint8 DtrOn = 8;
constexpr quint8 RtsOff = 12;
constexpr quint8 NoFlowControlInbound = 14;
// PURGE-DATA: both the receive and the transmit buffer of the server.
constexpr quint8 PurgeBoth = 3;
constexpr quint32 LineSpeed = 9600;

QByteArray Bytes(std::initializer_list<quint8> bytes)
{
    QByteArray result;
    for (const quint8 byte : bytes)
        result += char(byte);
    return result;
}

QByteArray Command(quint8 verb, quint8 option)
{
    return Bytes({Rfc2217Codec::Iac, verb, option});
}

QByteArray ComPortCommand(quint8 command, const QByteArray& value)
{
    return Command(Rfc2217Codec::Sb, Rfc2217Codec::ComPortOption) + char(command) +
           Rfc2217Codec::EscapeData(value) + char(Rfc2217Codec::Iac) + char(Rfc2217Codec::Se);
}

QByteArray OneByte(quint8 value)
{
    return QByteArray(1, char(value));
}

} // namespace

QByteArray Rfc2217Codec::Greeting()
{
    QByteArray greeting;
    for (const quint8 option : {Binary, SuppressGoAhead, ComPortOption}) {
        greeting += Command(Will, option);
        Ours[option] = OptionState::Asked;
    }
    for (const quint8 option : {Binary, SuppressGoAhead}) {
        greeting += Command(Do, option);
        Theirs[option] = OptionState::Asked;
    }
    ComPort = ComPortControl::Asked;
    return greeting;
}

QByteArray Rfc2217Codec::LineSettings()
{
    // The speed goes in network byte order.
    const QByteArray speed = Bytes({quint8(LineSpeed >> 24), quint8(LineSpeed >> 16),
                                    quint8(LineSpeed >> 8), quint8(LineSpeed)});
    return ComPortCommand(SetBaudRate, speed) + ComPortCommand(SetDataSize, OneByte(8)) +
           ComPortCommand(SetParity, OneByte(1)) + ComPortCommand(SetStopSize, OneByte(1)) +
           ComPortCommand(SetControl, OneByte(NoFlowControlOutbound)) +
           ComPortCommand(SetControl, OneByte(NoFlowControlInbound)) +
           ComPortCommand(SetControl, OneByte(DtrOn)) +
           ComPortCommand(SetControl, OneByte(RtsOff)) +
           ComPortCommand(PurgeData, OneByte(PurgeBoth));
}

QByteArray Rfc2217Codec::EscapeData(const QByteArray& data)
{
    QByteArray escaped;
    escaped.reserve(data.size() + data.count(char(Iac)));
    for (const char byte : data) {
        escaped += byte;
        if (quint8(byte) == Iac)
            escaped += byte;
    }
    return escaped;
}

Rfc2217Codec::Decoded Rfc2217Codec::Decode(const QByteArray& received)
{
    Decoded decoded;
    for (const char c : received) {
        const auto byte = quint8(c);
        switch (State) {
        case ReadState::Data:
            if (byte == Iac)
                State = ReadState::Command;
            else
                decoded.Data += c;
            break;
        case ReadState::Command:
            ReadCommand(byte, decoded);
            break;
        case ReadState::Option:
            Negotiate(Verb, byte, decoded.Reply);
            State = ReadState::Data;
            break;
        case ReadState::Subnegotiation:
            // The answers to the line settings and the server's notifications of line and modem
            // state carry nothing the line needs: they are read to their end and left there.
            if (byte == Iac)
                State = ReadState::SubnegotiationIac;
            break;
        case ReadState::SubnegotiationIac:
            if (byte == Iac)
                State = ReadState::Subnegotiation; // a doubled 0xFF inside the parameters
            else if (byte == Se)
                State = ReadState::Data;
            else
                ReadCommand(byte, decoded); // an unterminated subnegotiation ends here
            break;
        }
    }
    return decoded;
}

void Rfc2217Codec::ReadCommand(quint8 byte, Decoded& decoded)
{
    switch (byte) {
    case Iac:
        decoded.Data += char(Iac);
        State = ReadState::Data;
        break;
    case Will:
    case Wont:
    case Do:
    case Dont:
        Verb = byte;
        State = ReadState::Option;
        break;
    case Sb:
        State = ReadState::Subnegotiation;
        break;
    default:
        // No operation, go ahead, break and the other one-byte commands mean nothing here.
        State = ReadState::Data;
        break;
    }
}

bool Rfc2217Codec::WeMay(quint8 option)
{
    return option == Binary || option == SuppressGoAhead || option == ComPortOption;
}

bool Rfc2217Codec::TheyMay(quint8 option)
{
    return option == Binary || option == SuppressGoAhead;
}

void Rfc2217Codec::Negotiate(quint8 verb, quint8 option, QByteArray& reply)
{
    // An answer goes back only when the state changes at the other side's asking, so that two
    // parties that agree never send each other answers in a loop.
    const bool aboutUs = verb == Do || verb == Dont;
    const bool enable = verb == Do || verb == Will;
    OptionState& state = aboutUs ? Ours[option] : Theirs[option];
    const bool allowed = aboutUs ? WeMay(option) : TheyMay(option);
    const quint8 yes = aboutUs ? Will : Do;
    const quint8 no = aboutUs ? Wont : Dont;

    if (enable) {
        if (state == OptionState::Asked) {
            state = OptionState::On;
        } else if (state == OptionState::Off) {
            if (allowed)
                state = OptionState::On;
            reply += Command(allowed ? yes : no, option);
        }
    } else {
        if (state == OptionState::On)
            reply += Command(no, option);
        state = OptionState::Off;
    }

    if (aboutUs && option == ComPortOption)
        ComPort = state == OptionState::On ? ComPortControl::Agreed : ComPortControl::Refused;
}
