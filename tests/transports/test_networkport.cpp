// Ports on network serial servers: the address forms, and the port itself against a server on the
// loopback address played by the test, for both kinds (bytes passed through, and Telnet COM port
// control): opening without waiting, line data with 0xFF both ways, a dropped connection, every
// way an opening fails and the wait before the next, bytes the server does not take, and line
// settings the server reports otherwise.

#include "ConfiguredCommPortDriver.h"
#include "LoopbackServer.h"
#include "NetworkCommPortDriver.h"
#include "NetworkPortAddress.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace
{

constexpr int WaitMs = 5000;
const QByteArray LineData = QByteArray::fromHex("02FF0172FFFF00");

// A port on the loopback address that nobody listens on.

// Opens port and waits for the opening to end: whether the port opened.
bool OpenAndWait(CommPortDriver& port)
{
    QSignalSpy opened(&port, &CommPortDriver::Opened);
    QSignalSpy failed(&port, &CommPortDriver::OpenFailed);
    port.Open();
    static_cast<void>(
        QTest::qWaitFor([&] { return !opened.isEmpty() || !failed.isEmpty(); }, WaitMs));
    return !opened.isEmpty() && port.IsOpen();
}

// Opens port: true when that started a connection or one is under way, false when the opening
// failed at once (while the port waits after a failure).
bool StartsAConnection(CommPortDriver& port)
{
    QSignalSpy failed(&port, &CommPortDriver::OpenFailed);
    port.Open();
    return failed.isEmpty();
}

} // namespace

class TestNetworkPort : public QObject
{
    Q_OBJECT

private slots:
    void address_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("network");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("rfc2217");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");

        QTest::newRow("raw, IPv4")
            << "tcp://192.168.1.20:4001" << true << true << false << "192.168.1.20" << 4001;
        QTest::newRow("rfc2217, name") << "rfc2217://rack-server.local:2217" << true << true << true
                                       << "rack-server.local" << 2217;
        QTest::newRow("rfc2217, IPv6")
            << "rfc2217://[::1]:7000" << true << true << true << "::1" << 7000;
        QTest::newRow("scheme in capitals, blanks around")
            << " TCP://server:23 " << true << true << false << "server" << 23;
        QTest::newRow("no port") << "tcp://server" << true << false << false << "" << 0;
        QTest::newRow("port 0") << "tcp://server:0" << true << false << false << "" << 0;
        QTest::newRow("port too high") << "tcp://server:65536" << true << false << false << "" << 0;
        QTest::newRow("no host") << "rfc2217://:4001" << true << false << false << "" << 0;
        QTest::newRow("a path") << "tcp://server:4001/port1" << true << false << false << "" << 0;
        QTest::newRow("serial device") << "/dev/ttyUSB0" << false << false << false << "" << 0;
        QTest::newRow("other scheme") << "udp://server:4001" << false << false << false << "" << 0;
    }
    void address()
    {
        QFETCH(QString, text);
        QFETCH(bool, network);
        QFETCH(bool, valid);
        QFETCH(bool, rfc2217);
        QFETCH(QString, host);
        QFETCH(int, port);

        QCOMPARE(NetworkPortAddress::IsNetworkText(text), network);
        const auto address = NetworkPortAddress::Parse(text);
        QCOMPARE(address.has_value(), valid);
        if (!valid)
            return;
        QCOMPARE(address->Protocol == NetworkPortAddress::Kind::Rfc2217, rfc2217);
        QCOMPARE(address->Host, host);
        QCOMPARE(int(address->Port), port);
    }

    void lineDataBothWays_data()
    {
        QTest::addColumn<QByteArray>("scheme");
        QTest::addColumn<QByteArray>("serverAnswer");
        QTest::addColumn<QByteArray>("onTheConnection"); // LineData as it travels
        QTest::newRow("raw") << QByteArray("tcp") << QByteArray() << LineData;
        QTest::newRow("rfc2217") << QByteArray("rfc2217") << AgreeToComPort
                                 << QByteArray::fromHex("02FFFF0172FFFFFFFF00");
    }
    void lineDataBothWays()
    {
        QFETCH(QByteArray, scheme);
        QFETCH(QByteArray, serverAnswer);
        QFETCH(QByteArray, onTheConnection);

        LoopbackServer server;
        server.AnswerToFirstBytes = serverAnswer;
        NetworkCommPortDriver port(server.Address(scheme.constData()));
        QSignalSpy received(&port, &CommPortDriver::ReceiveData);
        QSignalSpy opened(&port, &CommPortDriver::Opened);

        // Opening returns at once; the port is not open until the connection is up.
        port.Open();
        QVERIFY(opened.isEmpty());
        QVERIFY(!port.IsOpen());
        QVERIFY(opened.wait(WaitMs));
        QVERIFY(port.IsOpen());

        port.Write(LineData);
        QTRY_VERIFY_WITH_TIMEOUT(server.Received.endsWith(onTheConnection), WaitMs);

        server.Client->write(onTheConnection);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, WaitMs);
        QCOMPARE(received.at(0).at(0).toByteArray(), LineData);
    }

    void rfc2217SendsTheLineSettingsBeforeTheFirstFrame()
    {
        LoopbackServer server;
        server.AnswerToFirstBytes = AgreeToComPort;
        NetworkCommPortDriver port(server.Address("rfc2217"));
        QVERIFY(OpenAndWait(port));
        port.Write(LineData);
        const QByteArray expected = Rfc2217Codec().Greeting() + Rfc2217Codec::LineSettings() +
                                    Rfc2217Codec::EscapeData(LineData);
        QTRY_COMPARE_WITH_TIMEOUT(server.Received.toHex(' '), expected.toHex(' '), WaitMs);
    }

    void droppedConnectionIsADeviceLost_data()
    {
        QTest::addColumn<QByteArray>("scheme");
        QTest::addColumn<QByteArray>("serverAnswer");
        QTest::newRow("raw") << QByteArray("tcp") << QByteArray();
        QTest::newRow("rfc2217") << QByteArray("rfc2217") << AgreeToComPort;
    }
    void droppedConnectionIsADeviceLost()
    {
        QFETCH(QByteArray, scheme);
        QFETCH(QByteArray, serverAnswer);

        LoopbackServer server;
        server.AnswerToFirstBytes = serverAnswer;
        const QString address = server.Address(scheme.constData());
        NetworkCommPortDriver port(address);
        QSignalSpy received(&port, &CommPortDriver::ReceiveData);
        QSignalSpy lost(&port, &CommPortDriver::DeviceLost);
        QVERIFY(OpenAndWait(port));
        QTRY_VERIFY_WITH_TIMEOUT(server.Client != nullptr, WaitMs);
        port.Write(LineData);
        QTRY_VERIFY_WITH_TIMEOUT(server.Received.endsWith("\x00"), WaitMs);

        // The last bytes before the drop still arrive, then the port is lost and closed.
        server.Client->write("\x06");
        server.Client->disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, WaitMs);
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("\x06"));
        QVERIFY2(lost.at(0).at(0).toString().startsWith(address + ": "),
                 qPrintable(lost.at(0).at(0).toString()));
        QVERIFY(!port.IsOpen());

        // Openings fail at once during the wait that follows a short connection; one after it
        // connects again.
        QTRY_VERIFY_WITH_TIMEOUT(StartsAConnection(port), WaitMs);
        QVERIFY(OpenAndWait(port));
    }

    void failedOpening_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("serverAnswer"); // the server listens when not null
        QTest::addColumn<int>("connectTimeoutMs");
        QTest::addColumn<QString>("reason");

        QTest::newRow("nobody listens")
            << "tcp://UNUSED" << QByteArray() << 3000 << "Connection refused";
        QTest::newRow("server closes the connection at once")
            << "tcp://SERVER" << QByteArray("CLOSE") << 3000
            << "the server ended the connection before anything was sent (The remote host "
               "closed the connection)";
        // The reserved top-level name .invalid never resolves, with or without a network.
        QTest::newRow("host does not exist")
            << "rfc2217://projectors.quorvane.invalid:4001" << QByteArray() << 3000 << "";
        QTest::newRow("server never answers the offer of COM port control")
            << "rfc2217://SERVER" << QByteArray("") << 300
            << "no answer to the offer of COM port control within 0.3 s";
        QTest::newRow("server refuses COM port control")
            << "rfc2217://SERVER" << QByteArray::fromHex("FFFE2C") << 3000
            << "the server refuses COM port control";
        // Without binary transmission a server may change the byte 0x0D in frames.
        QTest::newRow("server refuses binary transmission")
            << "rfc2217://SERVER" << QByteArray::fromHex("FFFD2C FFFB00 FFFE00") << 3000
            << "the server refuses binary transmission, which keeps the frames' bytes unchanged";
    }
    void failedOpening()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, serverAnswer);
        QFETCH(int, connectTimeoutMs);
        QFETCH(QString, reason);

        LoopbackServer server;
        server.AnswerToFirstBytes = serverAnswer;
        QObject::connect(&server.Server, &QTcpServer::newConnection, [&] {
            if (serverAnswer == "CLOSE")
                server.Client->disconnectFromHost();
        });
        address.replace("SERVER", QStringLiteral("127.0.0.1:%1").arg(server.Server.serverPort()));
        // A port held by a socket that is bound but never listens: a connection to it is refused,
        // and no other program (another test running beside this one) can listen on it meanwhile.
        QTcpSocket unused;
        QVERIFY(unused.bind(QHostAddress::LocalHost, 0));
        address.replace("UNUSED", QStringLiteral("127.0.0.1:%1").arg(unused.localPort()));
        NetworkPortTimes times;
        times.connectMs = connectTimeoutMs;
        times.firstRetryMs = 300;
        NetworkCommPortDriver port(address, nullptr, times);
        QSignalSpy opened(&port, &CommPortDriver::Opened);
        QSignalSpy failed(&port, &CommPortDriver::OpenFailed);

        port.Open();
        // A refusal may come within the call already (as under Wine); anything else takes time.
        QVERIFY(failed.isEmpty() || reason == "Connection refused");
        if (failed.isEmpty())
            QVERIFY(failed.wait(connectTimeoutMs + WaitMs));
        QElapsedTimer sinceFailure;
        sinceFailure.start();
        QCOMPARE(failed.size(), 1);
        QVERIFY(opened.isEmpty());
        QVERIFY(!port.IsOpen());
        const QString failure = failed.at(0).at(0).toString();
        QVERIFY2(failure.startsWith(address + ": ") && failure.endsWith(reason),
                 qPrintable(failure));

        // Until the wait after the failure is over, openings fail at once with the same reason,
        // and then one tries again.
        port.Open();
        QCOMPARE(failed.size(), 2);
        // A new attempt shows in the socket's state, also where it is refused within the call.
        QSignalSpy attempts(port.findChild<QTcpSocket*>(), &QAbstractSocket::stateChanged);
        QTRY_VERIFY_WITH_TIMEOUT((port.Open(), !attempts.isEmpty()), WaitMs);
        QVERIFY(sinceFailure.elapsed() >= 250);
        QVERIFY(opened.isEmpty());
        for (const QList<QVariant>& told : std::as_const(failed))
            QCOMPARE(told.at(0).toString(), failure);
    }

    // A server that fails every connection: the waits between the attempts grow from the first
    // to the longest and stay there.
    void failuresInARowWaitLonger()
    {
        LoopbackServer server;
        QObject::connect(&server.Server, &QTcpServer::newConnection,
                         [&] { server.Client->disconnectFromHost(); });
        NetworkPortTimes times;
        times.firstRetryMs = 100;
        times.longestRetryMs = 400;
        NetworkCommPortDriver port(server.Address("tcp"), nullptr, times);
        QSignalSpy failed(&port, &CommPortDriver::OpenFailed);
        QList<qint64> attempts;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 5; ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(StartsAConnection(port), WaitMs);
            attempts.append(clock.elapsed());
            failed.clear();
            QVERIFY(failed.wait(WaitMs));
            QVERIFY(!port.IsOpen());
        }
        // The attempt after the first waits 100 ms, then 200, 400 and 400 again, not 800.
        const qint64 waits[] = {100, 200, 400, 400};
        for (int i = 0; i < 4; ++i) {
            const qint64 wait = attempts[i + 1] - attempts[i];
            QVERIFY2(wait >= waits[i],
                     qPrintable(QStringLiteral("wait %1: %2 ms").arg(i).arg(wait)));
        }
        QVERIFY(attempts[4] - attempts[3] < 800);
    }

    // Bytes that the server does not take: more waiting than a few frames, or any waiting for the
    // write time, lose the port. In the second case the system, which gives up on bytes that stay
    // unacknowledged for the write time, may tell first, with its own reason.
    void bytesTheServerDoesNotTake_data()
    {
        QTest::addColumn<qsizetype>("pieceSize");
        QTest::addColumn<QString>("reason");
        QTest::newRow("more than a few frames wait")
            << qsizetype(1 << 20) << "the server takes no bytes: ";
        QTest::newRow("bytes wait too long") << qsizetype(256) << "";
    }
    void bytesTheServerDoesNotTake()
    {
        QFETCH(qsizetype, pieceSize);
        QFETCH(QString, reason);
        // The server reads nothing and takes little into its buffer.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        QTcpSocket* client = nullptr;
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            client = server.nextPendingConnection();
            client->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
            client->setReadBufferSize(16);
        });
        NetworkPortTimes times;
        times.writeStallMs = 300;
        const QString address = QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort());
        NetworkCommPortDriver port(address, nullptr, times);
        QSignalSpy lost(&port, &CommPortDriver::DeviceLost);
        QVERIFY(OpenAndWait(port));
        const auto* socket = port.findChild<QTcpSocket*>();
        QVERIFY(socket);

        // Pieces go while the system takes them, until some wait in the port.
        while (lost.isEmpty() && socket->bytesToWrite() == 0) {
            port.Write(QByteArray(pieceSize, '\x02'));
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 2000);
        const QString told = lost.at(0).at(0).toString();
        QVERIFY2(told.startsWith(address + ": " + reason), qPrintable(told));
        QVERIFY(!port.IsOpen());
    }

    // Line settings that the server reports otherwise than it was asked for are told.
    void lineSettingsReportedOtherwise()
    {
        LoopbackServer server;
        server.AnswerToFirstBytes = AgreeToComPort;
        NetworkCommPortDriver port(server.Address("rfc2217"));
        QSignalSpy notices(&port, &CommPortDriver::Notice);
        QVERIFY(OpenAndWait(port));
        QTRY_VERIFY_WITH_TIMEOUT(server.Received.endsWith(Rfc2217Codec::LineSettings()), WaitMs);
        server.Client->write(QByteArray::fromHex("FFFA2C65 00004B00 FFF0 FFFA2C66 08 FFF0"));
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, WaitMs);
        QCOMPARE(notices.at(0).at(0).toString(),
                 server.Address("rfc2217") + ": the server reports 19200 baud, not 9600 baud");
    }

    // The window's port takes the kind its device text names at each opening, reading the
    // settings once for it: a network server, and after that server was lost, whatever the
    // setting says then.
    void configuredPortFollowsTheDeviceText()
    {
        LoopbackServer server;
        PortSettings settings;
        settings.AssignedDevices[1] = server.Address("tcp");
        int reads = 0;
        ConfiguredCommPortDriver port([&] {
            ++reads;
            return settings;
        });
        QSignalSpy opened(&port, &CommPortDriver::Opened);
        QSignalSpy failed(&port, &CommPortDriver::OpenFailed);
        QSignalSpy lost(&port, &CommPortDriver::DeviceLost);
        port.SetPortNumber(1);
        port.Open();
        QVERIFY(opened.isEmpty());
        QVERIFY(opened.wait(WaitMs));
        QCOMPARE(port.OpenPortNumber(), 1);
        QCOMPARE(port.OpenDeviceName(), server.Address("tcp"));

        // While open, a changed setting waits for the next opening.
        settings.AssignedDevices[1] = "tcp://server-without-port";
        port.Open();
        QVERIFY(port.IsOpen());
        QCOMPARE(reads, 1);
        QTRY_VERIFY_WITH_TIMEOUT(server.Client != nullptr, WaitMs);
        port.Write(LineData);
        QTRY_VERIFY_WITH_TIMEOUT(!server.Received.isEmpty(), WaitMs);
        server.Client->disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, WaitMs);

        port.Open();
        QCOMPARE(reads, 2);
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed.at(0).at(0).toString().startsWith(
            "tcp://server-without-port: not a network port"));

        // A device path is a serial device again, which opens in the background on Windows.
        settings.AssignedDevices[1] = "/dev/quorvane-no-such-device";
        port.Open();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 2, WaitMs);
        QVERIFY(!port.IsOpen());
        QCOMPARE(opened.size(), 1);
        QVERIFY2(!failed.at(1).at(0).toString().contains("not a network port"),
                 qPrintable(failed.at(1).at(0).toString()));
    }

    void malformedAddressFailsAtOnce()
    {
        NetworkCommPortDriver port("tcp://server-without-port");
        QSignalSpy failed(&port, &CommPortDriver::OpenFailed);
        port.Open();
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed.at(0).at(0).toString().startsWith(
            "tcp://server-without-port: not a network port"));
    }
};

QTEST_MAIN(TestNetworkPort)
#include "test_networkport.moc"
