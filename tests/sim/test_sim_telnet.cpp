// The simulator's side of Telnet COM port control: its answers to the client's negotiation, the
// line settings it takes and answers, and 0xFF in line data. The client bytes are written out by
// hand here, not made by the program's own encoder.

#include "SimTelnetComPort.h"

#include <QTest>

namespace
{

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// What a client says first: WILL and DO for binary and no go-ahead, WILL for COM port control.
const QByteArray ClientGreeting = Hex("FFFB00 FFFB03 FFFB2C FFFD00 FFFD03");

} // namespace

class TestSimTelnet : public QObject
{
    Q_OBJECT

private slots:
    void negotiation_data()
    {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("comPortControl");

        QTest::newRow("greeting: every option agreed")
            << ClientGreeting << Hex("FFFD00 FFFD03 FFFD2C FFFB00 FFFB03") << true;
        QTest::newRow("offer repeated: agreed once")
            << Hex("FFFB2C FFFB2C") << Hex("FFFD2C") << true;
        QTest::newRow("unknown options refused")
            << Hex("FFFB18 FFFD18") << Hex("FFFE18 FFFC18") << false;
        QTest::newRow("COM port control withdrawn")
            << Hex("FFFB2C FFFC2C") << Hex("FFFD2C FFFE2C") << false;
        QTest::newRow("split in the middle of a command")
            << Hex("FFFB") + Hex("2C") << Hex("FFFD2C") << true;
    }
    void negotiation()
    {
        QFETCH(QByteArray, received);
        QFETCH(QByteArray, reply);
        QFETCH(bool, comPortControl);
        Sim::TelnetComPort port;
        QByteArray replies;
        // One byte at a time: no command may depend on arriving in one piece.
        for (const char byte : received)
            replies += port.Receive(QByteArray(1, byte)).Reply;
        QCOMPARE(replies.toHex(' '), reply.toHex(' '));
        QCOMPARE(port.ComPortControlAgreed(), comPortControl);
    }

    void lineSettingsAreTakenAndAnswered()
    {
        Sim::TelnetComPort port;
        port.Receive(ClientGreeting);
        const Sim::TelnetComPort::Read read =
            port.Receive(Hex("FFFA2C01 00002580 FFF0  FFFA2C02 08 FFF0  FFFA2C03 01 FFF0"
                             "FFFA2C04 01 FFF0  FFFA2C05 01 FFF0  FFFA2C05 0E FFF0"
                             "FFFA2C05 08 FFF0  FFFA2C05 0C FFF0  FFFA2C0C 03 FFF0"));
        QCOMPARE(port.Settings().Text(),
                 QStringLiteral("9600 baud, 8 data bits, parity NONE, 1 stop bit, outbound flow "
                                "control NONE, inbound flow control NONE, DTR ON, RTS OFF"));
        // Each command answered with its code plus 100 and the value now in force.
        QCOMPARE(read.Reply.toHex(' '),
                 Hex("FFFA2C65 00002580 FFF0  FFFA2C66 08 FFF0  FFFA2C67 01 FFF0"
                     "FFFA2C68 01 FFF0  FFFA2C69 01 FFF0  FFFA2C69 0E FFF0"
                     "FFFA2C69 08 FFF0  FFFA2C69 0C FFF0  FFFA2C70 03 FFF0")
                     .toHex(' '));
        QVERIFY(read.Data.isEmpty());
    }

    void settingWithIacInItsValue()
    {
        // 65535 baud is 00 00 FF FF: doubled on the way in, and on the way out.
        Sim::TelnetComPort port;
        port.Receive(ClientGreeting);
        const auto read = port.Receive(Hex("FFFA2C01 0000FFFFFFFF FFF0"));
        QVERIFY(port.Settings().Text().startsWith("65535 baud"));
        QCOMPARE(read.Reply.toHex(' '), Hex("FFFA2C65 0000FFFFFFFF FFF0").toHex(' '));
    }

    void settingsBeforeAgreementAreIgnored()
    {
        Sim::TelnetComPort port;
        const auto read = port.Receive(Hex("FFFA2C02 08 FFF0"));
        QVERIFY(read.Reply.isEmpty());
        QVERIFY(port.Settings().Text().contains("? data bits"));
    }

    void lineDataWithIac_data()
    {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("dataSent"); // the same data on its way to the client
        QTest::newRow("plain") << Hex("0200010900") << Hex("0200010900") << Hex("0200010900");
        QTest::newRow("doubled IAC")
            << Hex("02FFFF03FFFF") << Hex("02FF03FF") << Hex("02FFFF03FFFF");
        QTest::newRow("between negotiations")
            << Hex("01 FFFB00 FFFF 02") << Hex("01FF02") << Hex("01FFFF02");
    }
    void lineDataWithIac()
    {
        QFETCH(QByteArray, received);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, dataSent);
        Sim::TelnetComPort port;
        QCOMPARE(port.Receive(received).Data.toHex(' '), data.toHex(' '));
        QCOMPARE(Sim::TelnetComPort::Escape(data).toHex(' '), dataSent.toHex(' '));
    }
};

QTEST_APPLESS_MAIN(TestSimTelnet)
#include "test_sim_telnet.moc"
