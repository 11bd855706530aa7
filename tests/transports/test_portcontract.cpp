// What every port driver promises (CommPortDriver.h), written once and held against each kind:
// the test double of the window tests, a serial device on a pseudo-terminal (not on Windows), and
// ports on network serial servers on the loopback address, raw and under Telnet COM port control.
// An opening ends in exactly one of Opened and OpenFailed, the failure naming the device; received
// bytes come once and in order whatever the pieces the far end sends; a lost device closes the
// port; a port opens again after a loss and after a failure; writing while closed does nothing.

#include "CommPortDrivers.h"
#include "FakeCommPortDriver.h"
#include "LoopbackServer.h"
#include "ReceivedChunks.h"
#include "Rfc2217Codec.h"
#ifndef Q_OS_WIN
#include "PseudoTerminal.h"
#endif

#include <memory>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace
{

constexpr int WaitMs = 5000;

// The far end of a port's device, played by the test.
class FarEnd
{
public:
    virtual ~FarEnd() = default;
    // A new port on the device.
    virtual std::unique_ptr<CommPortDriver> MakePort() = 0;
    // The device as the port's reasons name it.
    virtual QString Device() const = 0;
    // While the device is away, openings fail.
    virtual void TakeAway() = 0;
    virtual void PutBack() = 0;
    virtual void Send(const QByteArray& piece) = 0;
    // The bytes the latest opening of the port wrote to the device so far.
    virtual QByteArray Received() = 0;
    // The open device goes away: an adapter pulled out, a server that ends the connection.
    virtual void Lose() = 0;
};

class FakeFarEnd : public FarEnd
{
public:
    std::unique_ptr<CommPortDriver> MakePort() override
    {
        auto port = std::make_unique<FakeCommPortDriver>();
        Port = port.get();
        Port->openSucceeds = !Away;
        return port;
    }
    QString Device() const override { return QStringLiteral("/dev/ttyFAKE0"); }
    void TakeAway() override { SetAway(true); }
    void PutBack() override { SetAway(false); }
    void Send(const QByteArray& piece) override { Port->Receive(piece); }
    QByteArray Received() override { return Port->written.join(); }
    void Lose() override { Port->PullOut(Device() + QStringLiteral(": gone")); }

private:
    void SetAway(bool away)
    {
        Away = away;
        if (Port)
            Port->openSucceeds = !away;
    }

    FakeCommPortDriver* Port = nullptr;
    bool Away = false;
};

#ifndef Q_OS_WIN
// The device is a link to the slave side of a pseudo-terminal, as a /dev/serial/by-id name leads
// to an adapter's device.
class PseudoTerminalFarEnd : public FarEnd
{
public:
    PseudoTerminalFarEnd() { PutBack(); }
    std::unique_ptr<CommPortDriver> MakePort() override { return CreateCommPortDriver(Device()); }
    QString Device() const override { return Directory.filePath(QStringLiteral("ttyContract")); }
    void TakeAway() override
    {
        QFile::remove(Device());
        Line.reset();
    }
    void PutBack() override
    {
        Line = std::make_unique<PseudoTerminal>();
        Written.clear();
        QFile::remove(Device());
        QFile::link(Line->SlavePath(), Device());
    }
    void Send(const QByteArray& piece) override { QVERIFY(Line->Write(piece)); }
    QByteArray Received() override
    {
        Written += Line->ReadAvailable();
        return Written;
    }
    void Lose() override { Line->Close(); }

private:
    QTemporaryDir Directory;
    std::unique_ptr<PseudoTerminal> Line;
    QByteArray Written;
};
#endif

class NetworkFarEnd : public FarEnd
{
public:
    // comPortControl: the server agrees to Telnet COM port control, and its line data is escaped.
    NetworkFarEnd(const char* scheme, bool comPortControl)
        : ComPortControl(comPortControl), Address(Server.Address(scheme)),
          Port(Server.Server.serverPort())
    {
        if (comPortControl)
            Server.AnswerToFirstBytes = AgreeToComPort;
    }
    std::unique_ptr<CommPortDriver> MakePort() override { return CreateCommPortDriver(Address); }
    QString Device() const override { return Address; }
    void TakeAway() override { Server.Server.close(); }
    void PutBack() override
    {
        if (!Server.Server.isListening())
            QVERIFY(Server.Server.listen(QHostAddress::LocalHost, Port));
    }
    void Send(const QByteArray& piece) override
    {
        Server.Client->write(ComPortControl ? Rfc2217Codec::EscapeData(piece) : piece);
        Server.Client->flush();
    }
    QByteArray Received() override { return Server.Received; }
    void Lose() override { Server.Client->disconnectFromHost(); }

private:
    LoopbackServer Server;
    const bool ComPortControl;
    const QString Address;
    const quint16 Port;
};

std::unique_ptr<FarEnd> MakeFarEnd(const QString& kind)
{
#ifndef Q_OS_WIN
    if (kind == QLatin1String("serial device"))
        return std::make_unique<PseudoTerminalFarEnd>();
#endif
    if (kind == QLatin1String("tcp"))
        return std::make_unique<NetworkFarEnd>("tcp", false);
    if (kind == QLatin1String("rfc2217"))
        return std::make_unique<NetworkFarEnd>("rfc2217", true);
    return std::make_unique<FakeFarEnd>();
}

QStringList Kinds()
{
    QStringList kinds{QStringLiteral("test double"), QStringLiteral("tcp"),
                      QStringLiteral("rfc2217")};
#ifndef Q_OS_WIN
    kinds.append(QStringLiteral("serial device"));
#endif
    return kinds;
}

// What a port told.
struct Told {
    QSignalSpy opened;
    QSignalSpy failed;
    QSignalSpy received;
    QSignalSpy lost;

    explicit Told(CommPortDriver& port)
        : opened(&port, &CommPortDriver::Opened), failed(&port, &CommPortDriver::OpenFailed),
          received(&port, &CommPortDriver::ReceiveData), lost(&port, &CommPortDriver::DeviceLost)
    {
    }
    qsizetype Endings() const { return opened.size() + failed.size(); }
};

// Opens port and waits until the opening has ended; false when it did not end in time.
bool OpenAndWait(CommPortDriver& port, const Told& told)
{
    const qsizetype before = told.Endings();
    port.Open();
    return QTest::qWaitFor([&] { return told.Endings() > before; }, WaitMs);
}

// Opens port: true when it opened or an opening is under way, false when the opening failed at
// once (a network port waits after a failure and a loss).
bool OpensOrIsOpening(CommPortDriver& port)
{
    if (port.IsOpen())
        return true;
    QSignalSpy failed(&port, &CommPortDriver::OpenFailed);
    port.Open();
    return failed.isEmpty();
}

// A byte each way through the open port: everything the port was going to tell before has come.
void RoundTrip(FarEnd& far, CommPortDriver& port, const Told& told, const QByteArray& probe)
{
    port.Write(probe);
    QTRY_VERIFY_WITH_TIMEOUT(far.Received().endsWith(probe), WaitMs);
    far.Send(QByteArray("\x06", 1));
    QTRY_VERIFY_WITH_TIMEOUT(Concatenated(told.received).endsWith('\x06'), WaitMs);
}

// Every byte value once.
QByteArray EveryValue()
{
    QByteArray bytes;
    for (int value = 0; value < 256; ++value)
        bytes.append(char(value));
    return bytes;
}

} // namespace

class TestPortContract : public QObject
{
    Q_OBJECT

    static void AddKinds()
    {
        QTest::addColumn<QString>("kind");
        for (const QString& kind : Kinds())
            QTest::newRow(qPrintable(kind)) << kind;
    }

private slots:
    void opening_data() { AddKinds(); }
    void opening()
    {
        QFETCH(QString, kind);
        const auto far = MakeFarEnd(kind);
        const auto port = far->MakePort();
        Told told(*port);
        port->SetPortNumber(3);
        QVERIFY(OpenAndWait(*port, told));
        QVERIFY(port->IsOpen());
        QCOMPARE(port->OpenPortNumber(), 3);
        QCOMPARE(port->OpenDeviceName(), far->Device());

        // Open() while open does nothing.
        port->Open();
        RoundTrip(*far, *port, told, "\x02probe");
        QCOMPARE(told.opened.size(), 1);
        QVERIFY(told.failed.isEmpty());
        QVERIFY(told.lost.isEmpty());

        port->Close();
        QVERIFY(!port->IsOpen());
        QCOMPARE(port->OpenPortNumber(), 0);
        QCOMPARE(port->OpenDeviceName(), QString());
    }

    void failingToOpen_data() { AddKinds(); }
    void failingToOpen()
    {
        QFETCH(QString, kind);
        const auto far = MakeFarEnd(kind);
        far->TakeAway();
        const auto port = far->MakePort();
        Told told(*port);
        port->SetPortNumber(3);
        QVERIFY(OpenAndWait(*port, told));

        QCOMPARE(told.failed.size(), 1);
        const QString reason = told.failed.at(0).at(0).toString();
        QVERIFY2(reason.startsWith(far->Device() + ": "), qPrintable(reason));
        QVERIFY(told.opened.isEmpty());
        QVERIFY(told.lost.isEmpty());
        QVERIFY(told.received.isEmpty());
        QVERIFY(!port->IsOpen());
        QCOMPARE(port->OpenPortNumber(), 0);
        QCOMPARE(port->OpenDeviceName(), QString());
    }

    // The far end sends every byte value in pieces of these sizes, one turn of the event loop
    // apart.
    void dataInAnyPieces_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<int>>("pieces");
        const QList<std::pair<const char*, QList<int>>> pieces{
            {"one piece", {256}},
            {"byte by byte", QList<int>(256, 1)},
            {"uneven pieces", {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 25}},
        };
        for (const QString& kind : Kinds()) {
            for (const auto& [name, sizes] : pieces)
                QTest::addRow("%s, %s", qPrintable(kind), name) << kind << sizes;
        }
    }
    void dataInAnyPieces()
    {
        QFETCH(QString, kind);
        QFETCH(QList<int>, pieces);
        const auto far = MakeFarEnd(kind);
        const auto port = far->MakePort();
        Told told(*port);
        QVERIFY(OpenAndWait(*port, told));
        QVERIFY(port->IsOpen());
        // An answer comes only after a frame went out.
        port->Write("\x02");
        QTRY_VERIFY_WITH_TIMEOUT(far->Received().endsWith('\x02'), WaitMs);

        const QByteArray data = EveryValue();
        qsizetype at = 0;
        for (const int size : std::as_const(pieces)) {
            far->Send(data.mid(at, size));
            at += size;
            QCoreApplication::processEvents();
        }
        QCOMPARE(at, data.size());
        QTRY_COMPARE_WITH_TIMEOUT(Concatenated(told.received).toHex(' '), data.toHex(' '), WaitMs);
        for (const QList<QVariant>& chunk : std::as_const(told.received)) {
            const qsizetype size = chunk.at(0).toByteArray().size();
            QVERIFY(size >= 1 && size <= 2048);
        }
    }

    void lostDevice_data() { AddKinds(); }
    void lostDevice()
    {
        QFETCH(QString, kind);
        const auto far = MakeFarEnd(kind);
        const auto port = far->MakePort();
        Told told(*port);
        port->SetPortNumber(3);
        QVERIFY(OpenAndWait(*port, told));
        QVERIFY(port->IsOpen());

        far->Lose();
        QTRY_COMPARE_WITH_TIMEOUT(told.lost.size(), 1, WaitMs);
        const QString reason = told.lost.at(0).at(0).toString();
        QVERIFY2(reason.startsWith(far->Device() + ": "), qPrintable(reason));
        QVERIFY(!port->IsOpen());
        QCOMPARE(port->OpenPortNumber(), 0);
        QCOMPARE(told.opened.size(), 1);
        QVERIFY(told.failed.isEmpty());
    }

    void openingAgain_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("afterLoss"); // else after a failed opening
        for (const QString& kind : Kinds()) {
            QTest::addRow("%s, after a loss", qPrintable(kind)) << kind << true;
            QTest::addRow("%s, after a failure", qPrintable(kind)) << kind << false;
        }
    }
    void openingAgain()
    {
        QFETCH(QString, kind);
        QFETCH(bool, afterLoss);
        const auto far = MakeFarEnd(kind);
        if (!afterLoss)
            far->TakeAway();
        const auto port = far->MakePort();
        Told told(*port);
        QVERIFY(OpenAndWait(*port, told));
        if (afterLoss) {
            QVERIFY(port->IsOpen());
            far->Lose();
            QTRY_COMPARE_WITH_TIMEOUT(told.lost.size(), 1, WaitMs);
        } else {
            QCOMPARE(told.failed.size(), 1);
        }
        const qsizetype openedBefore = told.opened.size();
        far->PutBack();

        // A network port fails at once until its wait after a short connection or a failure is
        // over; then it opens.
        QTRY_VERIFY_WITH_TIMEOUT(OpensOrIsOpening(*port), WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(port->IsOpen(), WaitMs);
        RoundTrip(*far, *port, told, "\x02again");
        QCOMPARE(told.opened.size(), openedBefore + 1);
        QCOMPARE(told.lost.size(), afterLoss ? 1 : 0);
    }

    // Bytes written while the port is closed, before its first opening and after a close, never
    // reach the device, and the port stays closed.
    void writingWhileClosed_data() { AddKinds(); }
    void writingWhileClosed()
    {
        QFETCH(QString, kind);
        const auto far = MakeFarEnd(kind);
        const auto port = far->MakePort();
        Told told(*port);
        port->Write("closed");
        QVERIFY(!port->IsOpen());

        for (const QByteArray& probe : {QByteArray("\x02open"), QByteArray("\x02open again")}) {
            QVERIFY(OpenAndWait(*port, told));
            QVERIFY(port->IsOpen());
            port->Write(probe);
            QTRY_VERIFY_WITH_TIMEOUT(far->Received().endsWith(probe), WaitMs);
            QVERIFY2(!far->Received().contains("closed"), far->Received().constData());
            port->Close();
            port->Write("closed");
            QVERIFY(!port->IsOpen());
        }
        QCOMPARE(told.opened.size(), 2);
        QVERIFY(told.failed.isEmpty());
        QVERIFY(told.lost.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPortContract)
#include "test_portcontract.moc"
