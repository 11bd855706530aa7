/*
 * Receive runs the client's bytes through a state machine that separates line data, option verbs
 * and subnegotiations, and gathers data, replies and events in one Read. The state, the pending
 * verb and the subnegotiation so far live in the object, so a command split between two calls is
 * resumed. Command picks the state after IAC, Option tracks what is agreed, and Subnegotiation
 * applies settings to Line once COM port control is agreed. Replies leave here already escaped;
 * line data for the client has to be passed through Escape separately.
 */
#include "SimTelnetComPort.h"

#include <initializer_list>

namespace Sim
{
namespace
{

constexpr quint8 kIac = 255;
constexpr quint8 kDont = 254;
constexpr quint8 kDo = 253;
constexpr quint8 kWont = 252;
constexpr quint8 kWill = 251;
constexpr quint8 kSb = 250;
constexpr quint8 kSe = 240;
constexpr quint8 kBinary = 0;
constexpr quint8 kSuppressGoAhead = 3;
constexpr quint8 kComPort = 44;
// An answer carries the command's code plus this: command 1 is answered as 101.
constexpr quint8 kAnswerOffset = 100;

QByteArray Bytes(std::initializer_list<quint8> bytes)
{
    QByteArray result;
    for (const quint8 byte : bytes)
        result += char(byte);
    return result;
}

QString Known(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("?") : text;
}

QString ParityName(int value)
{
    // The protocol's values start at 1, so index 0 is a filler. A value outside 1 to 5 gives an
    // empty string, which the caller takes as no such parity.
    static const char* const names[] = {"", "NONE", "ODD", "EVEN", "MARK", "SPACE"};
    return value >= 1 && value <= 5 ? QString::fromLatin1(names[value]) : QString();
}

QString StopBitsName(int value)
{
    // Value 3 stands for 1.5 stop bits, so value and name differ there.
    static const char* const names[] = {"", "1", "2", "1.5"};
    return value >= 1 && value <= 3 ? QString::fromLatin1(names[value]) : QString();
}

} // namespace

QString LineSettings::Text() const
{
    return QStringLiteral("%1 baud, %2 data bits, parity %3, %4 stop bit, outbound flow control "
                          "%5, inbound flow control %6, DTR %7, RTS %8")
        .arg(Baud ? QString::number(Baud) : QStringLiteral("?"),
             DataBits ? QString::number(DataBits) : QStringLiteral("?"), Known(Parity),
             Known(StopBits), Known(OutboundFlow), Known(InboundFlow), Known(Dtr), Known(Rts));
}

TelnetComPort::Read TelnetComPort::Receive(const QByteArray& bytes)
{
    Read read;
    for (const char c : bytes) {
        const auto byte = quint8(c);
        switch (State) {
        case Where::Data:
            if (byte == kIac)
                State = Where::AfterIac;
            else
                read.Data += c;
            break;
        case Where::AfterIac:
            Command(byte, read);
            break;
        case Where::AfterVerb:
            Option(Verb, byte, read);
            State = Where::Data;
            break;
        case Where::InSub:
            if (byte == kIac)
                State = Where::InSubAfterIac;
            else
                Sub += c;
            break;
        case Where::InSubAfterIac:
            if (byte == kIac) {
                Sub += c;
                State = Where::InSub;
            } else {
                // IAC SE ends it; any other command after IAC ends it too, and is then read.
                Subnegotiation(read);
                State = Where::Data;
                // Runs after Subnegotiation because an SB here clears Sub to begin the next one.
                if (byte != kSe)
                    Command(byte, read);
            }
            break;
        }
    }
    return read;
}

void TelnetComPort::Command(quint8 byte, Read& read)
{
    // Commands without an option byte, such as NOP, match no branch below and are dropped, and
    // line data goes on.
    State = Where::Data;
    if (byte == kIac) {
        read.Data += char(kIac);
    } else if (byte >= kWill && byte <= kDont) {
        // WILL, WONT, DO and DONT are 251 to 254 without a gap. The verb is kept because its
        // option byte may come in a later call.
        Verb = byte;
        State = Where::AfterVerb;
    } else if (byte == kSb) {
        Sub.clear();
        State = Where::InSub;
    }
}

// Agreed options are answered only when their state changes, which keeps two sides from confirming
// each other without end. From the off state, WILL 44 gets DO 44, a second WILL 44 gets no reply,
// and WONT 44 gets DONT 44. An unsupported option never enters the set, so each request for it is
// refused again.
void TelnetComPort::Option(quint8 verb, quint8 option, Read& read)
{
    const auto answer = [&read, option](quint8 v) { read.Reply += Bytes({kIac, v, option}); };
    // WILL and WONT speak of the client's side, DO and DONT of the server's, hence two independent
    // sets.
    const bool clientSide = verb == kWill || verb == kWont;
    QSet<quint8>& on = clientSide ? ClientOptions : ServerOptions;
    // COM port control is taken only as the client's option: WILL 44 is agreed to, DO 44 is
    // refused with WONT 44.
    const bool supported =
        clientSide ? (option == kBinary || option == kSuppressGoAhead || option == kComPort)
                   : (option == kBinary || option == kSuppressGoAhead);
    const bool wanted = verb == kWill || verb == kDo;
    if (wanted && !on.contains(option)) {
        if (supported)
            on.insert(option);
        answer(supported ? (clientSide ? kDo : kWill) : (clientSide ? kDont : kWont));
    } else if (!wanted && on.contains(option)) {
        on.remove(option);
        answer(clientSide ? kDont : kWont);
    }
    read.Events += QStringLiteral("option %1 %2")
                       .arg(QString::fromLatin1(verb == kWill   ? "WILL"
                                                : verb == kWont ? "WONT"
                                                : verb == kDo   ? "DO"
                                                                : "DONT"))
                       .arg(option);
}

void TelnetComPort::Subnegotiation(Read& read)
{
    // Anything too short to hold an option and a command, for another option, or sent before
    // agreement is dropped without reply or event.
    if (Sub.size() < 2 || quint8(Sub[0]) != kComPort || !ComPortControlAgreed())
        return;
    const auto command = quint8(Sub[1]);
    QByteArray value = Sub.mid(2);
    // An empty value counts as 0, which changes no setting below.
    const int first = value.isEmpty() ? 0 : quint8(value[0]);
    switch (command) {
    case 1: // SET-BAUDRATE, four bytes in network order; 0 asks for the speed in force
        if (value.size() == 4) {
            // 00 00 25 80 gives 0x2580, which is 9600. The casts to quint8 keep bytes from 0x80 up
            // from being sign-extended where char is signed.
            const quint32 baud = quint32(quint8(value[0])) << 24 | quint32(quint8(value[1])) << 16 |
                                 quint32(quint8(value[2])) << 8 | quint32(quint8(value[3]));
            if (baud != 0)
                Line.Baud = baud;
            // Once 9600 is set, a request with 0 is answered with 00 00 25 80; before that, with
            // four zero bytes.
            value = Bytes({quint8(Line.Baud >> 24), quint8(Line.Baud >> 16), quint8(Line.Baud >> 8),
                           quint8(Line.Baud)});
            read.Events += QStringLiteral("SET-BAUDRATE %1").arg(baud);
        }
        break;
    case 2: // SET-DATASIZE
        if (first >= 5 && first <= 8)
            Line.DataBits = first;
        read.Events += QStringLiteral("SET-DATASIZE %1").arg(first);
        break;
    case 3: // SET-PARITY
        if (!ParityName(first).isEmpty())
            Line.Parity = ParityName(first);
        read.Events += QStringLiteral("SET-PARITY %1").arg(first);
        break;
    case 4: // SET-STOPSIZE
        if (!StopBitsName(first).isEmpty())
            Line.StopBits = StopBitsName(first);
        read.Events += QStringLiteral("SET-STOPSIZE %1").arg(first);
        break;
    case 5: // SET-CONTROL
        // Values 1 to 3 set both directions and 14 to 16 the inbound one alone, so order matters:
        // 3 then 15 leaves HARDWARE outbound and XON/XOFF inbound, while 15 then 3 leaves HARDWARE
        // for both.
        switch (first) {
        case 1:
            Line.OutboundFlow = Line.InboundFlow = QStringLiteral("NONE");
            break;
        case 2:
            Line.OutboundFlow = Line.InboundFlow = QStringLiteral("XON/XOFF");
            break;
        case 3:
            Line.OutboundFlow = Line.InboundFlow = QStringLiteral("HARDWARE");
            break;
        case 8:
            Line.Dtr = QStringLiteral("ON");
            break;
        case 9:
            Line.Dtr = QStringLiteral("OFF");
            break;
        case 11:
            Line.Rts = QStringLiteral("ON");
            break;
        case 12:
            Line.Rts = QStringLiteral("OFF");
            break;
        case 14:
            Line.InboundFlow = QStringLiteral("NONE");
            break;
        case 15:
            Line.InboundFlow = QStringLiteral("XON/XOFF");
            break;
        case 16:
            Line.InboundFlow = QStringLiteral("HARDWARE");
            break;
        default:
            break;
        }
        read.Events += QStringLiteral("SET-CONTROL %1").arg(first);
        break;
    case 12: // PURGE-DATA
        // No line data is held between calls, so there is nothing to discard here.
        read.Events += QStringLiteral("PURGE-DATA %1").arg(first);
        break;
    default:
        read.Events += QStringLiteral("COM port command %1 not served").arg(command);
        // Skips the reply below, so the client gets no answer to a command that was not carried
        // out.
        return;
    }
    // The value is escaped because a 255 in it would read as IAC. Setting 9600 baud is answered
    // with FF FA 2C 65 00 00 25 80 FF F0.
    read.Reply += Bytes({kIac, kSb, kComPort, quint8(command + kAnswerOffset)}) + Escape(value) +
                  Bytes({kIac, kSe});
}

QByteArray TelnetComPort::Escape(const QByteArray& data)
{
    QByteArray escaped;
    for (const char c : data) {
        escaped += c;
        // 41 FF 42 goes out as 41 FF FF 42, which Receive would read back as the three original
        // bytes.
        if (quint8(c) == kIac)
            escaped += c;
    }
    return escaped;
}

} // namespace Sim
