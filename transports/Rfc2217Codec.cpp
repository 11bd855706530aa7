#include "Rfc2217Codec.h"

#include <initializer_list>
#include <QString>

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
constexpr quint8 LineDataSize = 8;
constexpr quint8 NoParity = 1;
constexpr quint8 OneStopBit = 1;

// The settings a server reports back, by their answer's command less SetBaudRate + ServerOffset.
QString SettingText(qsizetype setting, quint32 value)
{
    switch (setting) {
    case 0:
        return QStringLiteral("%1 baud").arg(value);
    case 1:
        return QStringLiteral("%1 data bits").arg(value);
    case 2: {
        static const char* const parities[] = {"no", "odd", "even", "mark", "space"};
        return value >= 1 && value <= 5
                   ? QStringLiteral("%1 parity").arg(QLatin1String(parities[value - 1]))
                   : QStringLiteral("parity %1").arg(value);
    }
    default:
        switch (value) {
        case 1:
            return QStringLiteral("1 stop bit");
        case 2:
            return QStringLiteral("2 stop bits");
        case 3:
            return QStringLiteral("1.5 stop bits");
        default:
            return QStringLiteral("stop size %1").arg(value);
        }
    }
}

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
    return greeting;
}

QByteArray Rfc2217Codec::LineSettings()
{
    // The speed goes in network byte order.
    const QByteArray speed = Bytes({quint8(LineSpeed >> 24), quint8(LineSpeed >> 16),
                                    quint8(LineSpeed >> 8), quint8(LineSpeed)});
    return ComPortCommand(SetBaudRate, speed) + ComPortCommand(SetDataSize, OneByte(LineDataSize)) +
           ComPortCommand(SetParity, OneByte(NoParity)) +
           ComPortCommand(SetStopSize, OneByte(OneStopBit)) +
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
            if (byte == Iac)
                State = ReadState::SubnegotiationIac;
            else
                KeepParameter(byte);
            break;
        case ReadState::SubnegotiationIac:
            if (byte == Iac) {
                State = ReadState::Subnegotiation; // a doubled 0xFF inside the parameters
                KeepParameter(byte);
            } else if (byte == Se) {
                State = ReadState::Data;
                ReadSubnegotiation(decoded);
            } else {
                ReadCommand(byte, decoded); // an unterminated subnegotiation ends here
            }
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
        Parameters.clear();
        ParameterCount = 0;
        break;
    default:
        // No operation, go ahead, break and the other one-byte commands mean nothing here.
        State = ReadState::Data;
        break;
    }
}

void Rfc2217Codec::KeepParameter(quint8 byte)
{
    if (++ParameterCount <= KeptParameters)
        Parameters += char(byte);
}

void Rfc2217Codec::ReadSubnegotiation(Decoded& decoded)
{
    // Of the server's answers and notifications only the answers to the line settings matter:
    // when the server reports other settings than it was given, the line may not reach the
    // projectors as they expect. Each differing value is told once, until it changes again.
    if (ParameterCount > KeptParameters || Parameters.size() < 3 ||
        quint8(Parameters[0]) != ComPortOption)
        return;
    const int command = quint8(Parameters[1]) - ServerOffset;
    if (command < SetBaudRate || command > SetStopSize)
        return;
    const QByteArray value = Parameters.mid(2);
    if (value.size() != (command == SetBaudRate ? 4 : 1))
        return;
    quint32 reported = 0;
    for (const char byte : value)
        reported = (reported << 8) | quint8(byte);
    static constexpr std::array<quint32, 4> asked = {LineSpeed, LineDataSize, NoParity, OneStopBit};
    const qsizetype setting = command - SetBaudRate;
    quint32& told = ReportedSettings[size_t(setting)];
    if (reported == asked[size_t(setting)] || reported == told)
        return;
    told = reported;
    decoded.Differences +=
        QStringLiteral("the server reports %1, not %2")
            .arg(SettingText(setting, reported), SettingText(setting, asked[size_t(setting)]));
}

Rfc2217Codec::Agreement Rfc2217Codec::AgreementOf(OptionState state)
{
    switch (state) {
    case OptionState::Asked:
        return Agreement::Asked;
    case OptionState::On:
        return Agreement::Agreed;
    case OptionState::Off:
    case OptionState::Refused:
        break;
    }
    return Agreement::Refused;
}

Rfc2217Codec::Agreement Rfc2217Codec::ComPortState() const
{
    return AgreementOf(Ours[ComPortOption]);
}

Rfc2217Codec::Agreement Rfc2217Codec::BinaryState() const
{
    const Agreement ours = AgreementOf(Ours[Binary]);
    const Agreement theirs = AgreementOf(Theirs[Binary]);
    if (ours == Agreement::Refused || theirs == Agreement::Refused)
        return Agreement::Refused;
    return ours == Agreement::Agreed && theirs == Agreement::Agreed ? Agreement::Agreed
                                                                    : Agreement::Asked;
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
    // parties that agree never send each other answers in a loop; and a request refused once is
    // refused for good without another answer, so that a party that keeps asking gets one answer,
    // not one per request.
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
            state = allowed ? OptionState::On : OptionState::Refused;
            reply += Command(allowed ? yes : no, option);
        }
    } else if (state != OptionState::Refused) {
        if (state == OptionState::On)
            reply += Command(no, option);
        state = OptionState::Off;
    }
}
