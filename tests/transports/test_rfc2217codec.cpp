// Telnet COM port control, byte for byte: what the port says first, the line settings, 0xFF in
// line data both ways, option negotiation and the server's answers and notifications.

#include "Rfc2217Codec.h"

#include <QTest>

namespace
{

// fromHex skips characters that are not hex digits, so the spaces in the literals only group the
// bytes for the reader.
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

} // namespace

// The codec is fed bytes directly, with no socket. Most tests call Greeting() first, because what
// the port has already asked for decides which server commands need a reply. FFFB, FFFC, FFFD and
// FFFE are Telnet's WILL, WONT, DO and DONT, each followed by an option byte; FFFA to FFF0
// encloses a subnegotiation.
class TestRfc2217Codec : public QObject
{
    Q_OBJECT

private slots:
    void greetingOffersBinaryNoGoAheadAndComPortControl()
    {
        Rfc2217Codec codec;
        // Options 00, 03 and 2C are offered with WILL, but only 00 and 03 are also requested with
        // DO: COM port control is wanted in one direction only.
        QCOMPARE(codec.Greeting(), Hex("FFFB00 FFFB03 FFFB2C FFFD00 FFFD03"));
        QCOMPARE(codec.ComPortState(), Rfc2217Codec::Agreement::Asked);
    }

    void lineSettingsAre9600EightNoneOneWithoutFlowControlAndDtrRaised()
    {
        // The whole string is compared, so the order of the nine commands is fixed as well as
        // their values. The speed takes four bytes: 0x2580 = 9600.
        QCOMPARE(Rfc2217Codec::LineSettings(),
                 Hex("FFFA2C01 00002580 FFF0" // 9600 baud, network byte order
                     "FFFA2C02 08 FFF0"       // 8 data bits
                     "FFFA2C03 01 FFF0"       // no parity
                     "FFFA2C04 01 FFF0"       // 1 stop bit
                     "FFFA2C05 01 FFF0"       // no flow control, outbound
                     "FFFA2C05 0E FFF0"       // no flow control, inbound
                     "FFFA2C05 08 FFF0"       // DTR on
                     "FFFA2C05 0C FFF0"       // RTS off
                     "FFFA2C0C 03 FFF0"));    // both buffers emptied
    }

    void escapeDoublesEveryIac_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("no 0xFF") << Hex("020001090000") << Hex("020001090000");
        QTest::newRow("one inside") << Hex("02FF03") << Hex("02FFFF03");
        // Three 0xFF bytes become six, so four bytes of data go out as seven.
        QTest::newRow("at both ends, two in a row") << Hex("FF01FFFF") << Hex("FFFF01FFFFFFFF");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void escapeDoublesEveryIac()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, sent);
        QCOMPARE(Rfc2217Codec::EscapeData(data), sent);
    }

    // Server bytes, in the pieces given, after the greeting: the line data and the replies.
    void decode_data()
    {
        QTest::addColumn<QByteArrayList>("pieces");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("reply");

        QTest::newRow("plain data") << QByteArrayList{Hex("0641")} << Hex("0641") << QByteArray();
        QTest::newRow("doubled IAC is one 0xFF")
            << QByteArrayList{Hex("01FFFF02")} << Hex("01FF02") << QByteArray();
        // The first piece ends in a lone FF that could still begin a command. The codec has to
        // carry it over to the next Decode call before it can tell.
        QTest::newRow("doubled IAC split between pieces")
            << QByteArrayList{Hex("01FF"), Hex("FF02")} << Hex("01FF02") << QByteArray();
        // These five commands answer the five of the greeting one by one. Replying to an answer
        // could set both ends answering each other without end.
        QTest::newRow("answers to what was asked draw no reply")
            << QByteArrayList{Hex("FFFD00 FFFD03 FFFD2C FFFB00 FFFB03")} << QByteArray()
            << QByteArray();
        QTest::newRow("offer of an unknown option is declined")
            << QByteArrayList{Hex("FFFB01 06")} << Hex("06") << Hex("FFFE01");
        QTest::newRow("request for an unknown option is refused")
            << QByteArrayList{Hex("FFFD18")} << QByteArray() << Hex("FFFC18");
        // Option 2C is known, but the port offered it for its own side. A WILL from the server
        // means the other direction and is declined like an unknown option.
        QTest::newRow("server may not take COM port control itself")
            << QByteArrayList{Hex("FFFB2C")} << QByteArray() << Hex("FFFE2C");
        // Four requests in two pieces draw a single WONT, so the refusal has to be remembered from
        // one Decode call to the next.
        QTest::newRow("request refused once, asked again and again")
            << QByteArrayList{Hex("FFFD01 FFFD01"), Hex("FFFD01 06 FFFD01")} << Hex("06")
            << Hex("FFFC01");
        // The server's own WONT in between does not clear the memory: the offer that follows it
        // still gets no second DONT.
        QTest::newRow("offer declined once, made again and again")
            << QByteArrayList{Hex("FFFB18 FFFB18 FFFC18 FFFB18")} << QByteArray() << Hex("FFFE18");
        // The DO only confirms the greeting's offer and draws nothing. The DONT changes an option
        // that was on, so it must be acknowledged with WONT.
        QTest::newRow("binary switched off after it was on")
            << QByteArrayList{Hex("FFFD00 FFFE00")} << QByteArray() << Hex("FFFC00");
        // After the cuts, 18 is still the option byte that completes FF FB, while the 15 behind it
        // is line data again.
        QTest::newRow("command split after IAC and after the verb")
            << QByteArrayList{Hex("06FF"), Hex("FB"), Hex("1815")} << Hex("0615") << Hex("FFFE18");
        // The doubled FF inside the value must not be taken for the start of the closing FFF0.
        // Only 41 and 42, outside the subnegotiation, are line data.
        QTest::newRow("answer to the baud rate, with 0xFF doubled inside, is no data")
            << QByteArrayList{Hex("41 FFFA2C65 0000FFFF FFF0 42")} << Hex("4142") << QByteArray();
        // The cuts fall after the command code, after FFFA and between FF and F0, so the position
        // inside a subnegotiation has to survive each of them.
        QTest::newRow("notifications of line and modem state, split")
            << QByteArrayList{Hex("FFFA2C6A"), Hex("60FFF0FFFA"), Hex("2C6B30FF"), Hex("F006")}
            << Hex("06") << QByteArray();
        // FFF1 and FFF9 take no option byte. Reading one would swallow the 15 that follows FFF9.
        QTest::newRow("no operation and go ahead are skipped")
            << QByteArrayList{Hex("06FFF1FFF915")} << Hex("0615") << QByteArray();
        // The FFFB both ends the open subnegotiation and counts as a command itself: it is
        // declined, and 07 is data again.
        QTest::newRow("unterminated subnegotiation ends at the next command")
            << QByteArrayList{Hex("FFFA2C6A01 FFFB01 07")} << Hex("07") << Hex("FFFE01");
    }
    void decode()
    {
        QFETCH(QByteArrayList, pieces);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, reply);

        Rfc2217Codec codec;
        // The returned bytes are not needed, but the call is: it marks the options as asked for.
        // Without it, a DO for an offered option would draw a WILL, as in
        // agreeingTwiceDrawsNoSecondReply.
        codec.Greeting();
        QByteArray allData;
        QByteArray allReplies;
        for (const QByteArray& piece : pieces) {
            const Rfc2217Codec::Decoded decoded = codec.Decode(piece);
            // Output is summed over the pieces, so the rows fix what comes out in total, not which
            // piece releases it.
            allData += decoded.Data;
            allReplies += decoded.Reply;
        }
        QCOMPARE(allData.toHex(' '), data.toHex(' '));
        QCOMPARE(allReplies.toHex(' '), reply.toHex(' '));
    }

    void agreements_data()
    {
        using A = Rfc2217Codec::Agreement;
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<Rfc2217Codec::Agreement>("comPort");
        QTest::addColumn<Rfc2217Codec::Agreement>("binary");
        QTest::newRow("no answer yet") << Hex("FFFD03") << A::Asked << A::Asked;
        QTest::newRow("all agreed") << Hex("FFFD2C FFFD00 FFFB00") << A::Agreed << A::Agreed;
        // Binary needs both DO 00 and WILL 00 from the server. With one of them the state stays
        // Asked.
        QTest::newRow("binary one way only") << Hex("FFFD2C FFFD00") << A::Agreed << A::Asked;
        QTest::newRow("COM port refused") << Hex("FFFE2C FFFD00 FFFB00") << A::Refused << A::Agreed;
        QTest::newRow("COM port agreed, later withdrawn")
            << Hex("FFFD2C FFFE2C") << A::Refused << A::Asked;
        // A refusal in one direction outweighs the agreement in the other, whichever comes first;
        // the next row has them the other way round.
        QTest::newRow("binary refused towards the server")
            << Hex("FFFD2C FFFE00 FFFB00") << A::Agreed << A::Refused;
        QTest::newRow("binary refused from the server")
            << Hex("FFFD2C FFFD00 FFFC00") << A::Agreed << A::Refused;
        QTest::newRow("binary agreed, later switched off")
            << Hex("FFFD00 FFFB00 FFFC00") << A::Asked << A::Refused;
    }
    void agreements()
    {
        QFETCH(QByteArray, received);
        QFETCH(Rfc2217Codec::Agreement, comPort);
        QFETCH(Rfc2217Codec::Agreement, binary);
        Rfc2217Codec codec;
        codec.Greeting();
        codec.Decode(received);
        QCOMPARE(codec.ComPortState(), comPort);
        QCOMPARE(codec.BinaryState(), binary);
    }

    // The server's answers to the line settings, in the pieces given: what it reports that differs
    // from what was asked.
    void lineSettingDifferences_data()
    {
        QTest::addColumn<QByteArrayList>("pieces");
        QTest::addColumn<QStringList>("differences");
        // The server answers with the command code plus 100: the request 01 comes back as 0x65 =
        // 101, 02 as 0x66.
        QTest::newRow("all as asked")
            << QByteArrayList{Hex("FFFA2C65 00002580 FFF0 FFFA2C66 08 FFF0 FFFA2C67 01 FFF0"
                                  "FFFA2C68 01 FFF0")}
            << QStringList();
        // 0x00004B00 = 19200. The last cut separates FF from F0, so the value is complete before
        // its end is known.
        QTest::newRow("speed, split")
            << QByteArrayList{Hex("FFFA2C65 0000"), Hex("4B00 FF"), Hex("F0")}
            << QStringList{"the server reports 19200 baud, not 9600 baud"};
        QTest::newRow("data size, parity and stop size")
            << QByteArrayList{Hex("FFFA2C66 07 FFF0 FFFA2C67 03 FFF0 FFFA2C68 02 FFF0")}
            << QStringList{"the server reports 7 data bits, not 8 data bits",
                           "the server reports even parity, not no parity",
                           "the server reports 2 stop bits, not 1 stop bit"};
        // Parity 2 is reported once although it arrives twice. The 9 is a new value without a
        // name, so its number is shown.
        QTest::newRow("the same difference again is told once, a new one again")
            << QByteArrayList{Hex("FFFA2C67 02 FFF0 FFFA2C67 02 FFF0 FFFA2C67 09 FFF0")}
            << QStringList{"the server reports odd parity, not no parity",
                           "the server reports parity 9, not no parity"};
        // Undoubled, the value is 00 00 FF 00, and 0xFF00 = 65280. Left doubled it would be five
        // bytes long.
        QTest::newRow("0xFF doubled inside the speed")
            << QByteArrayList{Hex("FFFA2C65 0000FFFF00 FFF0")}
            << QStringList{"the server reports 65280 baud, not 9600 baud"};
        // In order: a speed of two bytes instead of four, a notification, an option other than 2C,
        // and a data size of two bytes instead of one.
        QTest::newRow("value of the wrong length, notification, other option: nothing")
            << QByteArrayList{Hex("FFFA2C65 2580 FFF0 FFFA2C6A 07 FFF0 FFFA18 6602 FFF0"
                                  "FFFA2C66 0707 FFF0")}
            << QStringList();
        // The 7 would differ from the 8 asked for, but without its FFF0 the answer is dropped, not
        // judged.
        QTest::newRow("unterminated answer ends at the next command")
            << QByteArrayList{Hex("FFFA2C66 07 FFF1 06")} << QStringList();
    }
    void lineSettingDifferences()
    {
        QFETCH(QByteArrayList, pieces);
        QFETCH(QStringList, differences);
        Rfc2217Codec codec;
        codec.Greeting();
        QStringList told;
        for (const QByteArray& piece : pieces)
            told += codec.Decode(piece).Differences;
        QCOMPARE(told, differences);
    }

    void agreeingTwiceDrawsNoSecondReply()
    {
        // A server that asks for an option that the port already switched on gets no answer, so
        // that the two never answer each other in a loop.
        Rfc2217Codec codec;
        // No greeting was sent here, so the first DO is news to the codec and is accepted with
        // WILL. The second finds the option already on.
        QCOMPARE(codec.Decode(Hex("FFFD03")).Reply, Hex("FFFB03"));
        QCOMPARE(codec.Decode(Hex("FFFD03")).Reply, QByteArray());
    }
};

QTEST_MAIN(TestRfc2217Codec)
#include "test_rfc2217codec.moc"
