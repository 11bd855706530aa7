// The tunnel between the owner of a line and a program that runs its own line over it: a line on
// a tunnel port, against a small owner in the test (a local server that welcomes or refuses each
// hello and serves the welcomed over a line on a fake port, whose projectors the test plays).
// What the client's line sees of its frames' answers, and of nobody else's; the owner's traffic
// log at the client; the opening that fails; the owner that goes; and the bounds that end a
// client's channel.

#include "AnswerBytes.h"
#include "FakeCommPortDriver.h"
#include "KeyFrames.h"
#include "Line.h"
#include "LineTunnel.h"
#include "OwnerChannel.h"
#include "TunnelMessages.h"
#include "TunnelPort.h"
#include "UBarco.h"
#include "UTools.h"

#include <memory>
#include <QCoreApplication>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QUuid>

namespace
{

using namespace KeyFrames;

constexpr int WaitMs = 5000;

QString UniqueSocketName()
{
    return QStringLiteral("quorvane-test-tunnel-") +
           QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The owner of a line: its line on a fake port, and a local server whose connections say hello
// and are welcomed (or refused, when refusal is set) and served by a tunnel on the line.
struct Owner {
    FakeCommPortDriver* port = new FakeCommPortDriver; // owned by the line
    TLine line{port, 50};
    QLocalServer server;
    QString refusal;
    QList<QJsonObject> hellos;
    QList<TOwnerChannel*> channels;
    QStringList ended; // why each channel ended

    Owner()
    {
        line.ChoosePort(1);
        server.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(server.listen(UniqueSocketName()));
        QObject::connect(&server, &QLocalServer::newConnection, &server, [this] {
            while (QLocalSocket* socket = server.nextPendingConnection())
                Serve(new TOwnerChannel(socket, &server));
        });
    }
    ~Owner()
    {
        // The tunnels go with their channels, before the line.
        qDeleteAll(channels);
    }

    void Serve(TOwnerChannel* channel)
    {
        channels.append(channel);
        QObject::connect(channel, &TOwnerChannel::Ended, channel,
                         [this](const QString& why) { ended.append(why); });
        QObject::connect(
            channel, &TOwnerChannel::Received, channel,
            [this, channel](const QJsonObject& hello) {
                hellos.append(hello);
                if (!refusal.isEmpty()) {
                    channel->Send(TunnelMessages::Refused(refusal));
                    channel->End(refusal);
                    return;
                }
                channel->Send(TunnelMessages::Welcome(
                    {port->device, QStringLiteral("quorvanectl serve"), 4321}));
                new TLineTunnel(line, *channel,
                                hello.value("program").toString() + ' ' +
                                    QString::number(hello.value("pid").toInteger()),
                                channel);
            },
            Qt::SingleShotConnection);
    }

    // Frames written to the owner's port, the oldest first.
    const QByteArrayList& Written() const { return port->written; }
};

// A program on a line of its own whose port is the tunnel to the owner.
struct Client {
    TTunnelPort* port; // owned by the line
    TLine line;
    QStringList ownerLog;
    QByteArrayList chunks; // every chunk the client's line received

    explicit Client(const QString& socketName)
        : port(new TTunnelPort(socketName, QStringLiteral("quorvane"))), line(port, 50)
    {
        line.ChoosePort(1);
        QObject::connect(port, &TTunnelPort::OwnerLogLine,
                         [this](const QString& text) { ownerLog.append(text); });
        QObject::connect(&line, &TLine::ChunkReceived,
                         [this](const QByteArray& chunk) { chunks.append(chunk); });
    }
};

// A client that speaks the tunnel's messages itself, as a faulty or hostile one may.
struct RawClient {
    TOwnerChannel channel{new QLocalSocket};
    QList<QJsonObject> received;
    QSignalSpy ended{&channel, &TOwnerChannel::Ended};

    explicit RawClient(const QString& socketName)
    {
        QObject::connect(&channel, &TOwnerChannel::Received,
                         [this](const QJsonObject& message) { received.append(message); });
        QObject::connect(&channel, &TOwnerChannel::Connected, [this] {
            channel.Send(TunnelMessages::Hello(QStringLiteral("script"), 7));
        });
        channel.Socket().connectToServer(socketName);
    }
    // True once the owner's welcome came.
    bool Welcomed() const
    {
        return !received.isEmpty() && TunnelMessages::WelcomeOf(received.first());
    }
    QString EndedWhy() const
    {
        for (const QJsonObject& message : received)
            if (message.contains(TunnelMessages::EndedKey))
                return message.value(TunnelMessages::EndedKey).toString();
        return QString();
    }
};

QString Pid()
{
    return QString::number(QCoreApplication::applicationPid());
}

} // namespace

class TestTunnel : public QObject
{
    Q_OBJECT

private slots:
    // A key frame of the client goes out on the owner's line, and the projector's ACK is the
    // client's answer; the client's port names the owner's line and its owner.
    void aKeyFrameIsAnsweredThroughTheOwner()
    {
        Owner owner;
        Client client(owner.server.serverName());
        QSignalSpy answered(&client.line, &TLine::FrameAnswered);
        client.line.QueueFrame(Adjust);
        QTRY_COMPARE_WITH_TIMEOUT(owner.Written(), QByteArrayList{Adjust}, WaitMs);
        QCOMPARE(owner.hellos.size(), 1);
        QCOMPARE(owner.hellos[0].value("hello").toString(), QStringLiteral("tunnel"));
        QCOMPARE(owner.hellos[0].value("program").toString(), QStringLiteral("quorvane"));
        QCOMPARE(owner.hellos[0].value("pid").toInteger(), QCoreApplication::applicationPid());
        QCOMPARE(client.port->OpenDeviceName(),
                 QStringLiteral("/dev/ttyFAKE0 through quorvanectl serve (process 4321)"));

        owner.port->Receive(AckByte);
        QVERIFY(answered.wait(WaitMs));
        QCOMPARE(answered[0], QVariantList({1, true}));
        QCOMPARE(client.chunks, QByteArrayList{AckByte});
    }

    // A read request's acknowledgement and the record after it, in chunks of their own, both
    // reach the client, whose line reads the record.
    void aRecordAfterTheAcknowledgementReachesTheClient()
    {
        Owner owner;
        Client client(owner.server.serverName());
        QSignalSpy records(&client.line, &TLine::SourceRecord);
        const QByteArray ask = UBarco::BuildCommand(3, UBarco::Cmd::ReadSourceRecord, 0, 0, 0, 0);
        client.line.QueueFrame(ask);
        QTRY_COMPARE_WITH_TIMEOUT(owner.Written(), QByteArrayList{ask}, WaitMs);

        owner.port->Receive(AckByte);
        owner.port->Receive(
            AnswerBytes::Record(3, UBarco::Cmd::ReadSourceRecord, 0x11, 0x22, 93, 0x44));
        QVERIFY(records.wait(WaitMs));
        QCOMPARE(records[0], QVariantList({3, 0x11, 0x22, 93, 0x44}));
        QCOMPARE(client.line.ErrorFlag(), false);
    }

    // Once a frame of the owner has gone out after the client's, what the line receives answers
    // the owner's frame: it never reaches the client. The client's next frame, answered after it,
    // shows that nothing came before.
    void answersToTheOwnersFramesStayWithTheOwner()
    {
        Owner owner;
        Client client(owner.server.serverName());
        QSignalSpy answered(&client.line, &TLine::FrameAnswered);
        client.line.QueueFrame(Adjust);
        QTRY_COMPARE_WITH_TIMEOUT(owner.Written().size(), 1, WaitMs);
        owner.port->Receive(AckByte);
        QVERIFY(answered.wait(WaitMs));

        const QByteArray ownRead =
            UBarco::BuildCommand(2, UBarco::Cmd::ReadSourceRecord, 0, 0, 0, 0);
        owner.line.QueueFrame(ownRead);
        QCOMPARE(owner.Written().last(), ownRead);
        owner.port->Receive(AckByte +
                            AnswerBytes::Record(2, UBarco::Cmd::ReadSourceRecord, 1, 2, 3, 4));
        client.line.QueueFrame(Enter);
        QTRY_COMPARE_WITH_TIMEOUT(owner.Written().size(), 3, WaitMs);
        QCOMPARE(owner.Written().last(), Enter);
        owner.port->Receive(AckByte);
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 2, WaitMs);

        QCOMPARE(client.chunks, QByteArrayList({AckByte, AckByte}));
        QCOMPARE(answered[1], QVariantList({2, true}));
        QCOMPARE(client.line.ErrorFlag(), false);
    }

    // Every line of the owner's traffic log reaches the client, the client's frames marked with
    // its origin and the owner's own as they are.
    void theOwnersTrafficLogReachesTheClient()
    {
        Owner owner;
        Client client(owner.server.serverName());
        client.line.QueueFrame(Adjust);
        QTRY_COMPARE_WITH_TIMEOUT(owner.Written().size(), 1, WaitMs);
        owner.port->Receive(AckByte);
        owner.line.QueueFrame(Enter);
        const QString enter = UTools::BytesToHexLine(Enter);
        QTRY_VERIFY_WITH_TIMEOUT(client.ownerLog.contains("> " + enter), WaitMs);

        const QString origin = " (quorvane " + Pid() + ")";
        const QStringList expected{"ADD: " + AdjustLine + origin, "> " + AdjustLine + origin,
                                   "< ACK", "ADD: " + enter, "> " + enter};
        QStringList seen = client.ownerLog;
        seen.removeIf([](const QString& line) { return line.startsWith("< 06"); });
        QCOMPARE(seen, expected);
    }

    // An opening that ends without a welcome fails, and says why; the client's frame is not sent.
    void anOpeningWithoutAWelcomeFails_data()
    {
        QTest::addColumn<QString>("owner"); // "refuses", "none" listening, "silent"
        QTest::addColumn<QString>("why");   // in the reason
        QTest::newRow("the owner refuses") << "refuses"
                                           << "refused: a block program runs";
        QTest::newRow("nobody listens") << "none"
                                        << "";
        QTest::newRow("the owner says nothing") << "silent"
                                                << "no welcome within 5 s";
    }
    void anOpeningWithoutAWelcomeFails()
    {
        QFETCH(QString, owner);
        QFETCH(QString, why);
        Owner serving;
        serving.refusal = QStringLiteral("a block program runs");
        QLocalServer silent;
        QString name = UniqueSocketName();
        if (owner == "refuses")
            name = serving.server.serverName();
        else if (owner == "silent")
            QVERIFY(silent.listen(name));
        Client client(name);
        QSignalSpy failed(client.port, &CommPortDriver::OpenFailed);
        QSignalSpy notSent(&client.line, &TLine::FrameNotSent);
        client.line.QueueFrame(Adjust);

        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 2 * TTunnelPort::WelcomeWaitMs);
        const QString reason = failed[0][0].toString();
        QVERIFY2(reason.startsWith("the owner of the line (" + name + "): "), qPrintable(reason));
        QVERIFY2(reason.endsWith(why) && reason.size() > name.size() + 26, qPrintable(reason));
        QTRY_COMPARE_WITH_TIMEOUT(notSent.size(), 1, WaitMs);
        QCOMPARE(client.port->IsOpen(), false);
        QVERIFY(serving.Written().isEmpty());
    }

    // The owner's end of the channel ending while the client's port is open loses the device: a
    // frame awaiting its answer waits no longer at the client, and the client's next frame opens
    // the tunnel again.
    void theOwnerGoingLosesTheDevice()
    {
        Owner owner;
        Client client(owner.server.serverName());
        QSignalSpy lost(client.port, &CommPortDriver::DeviceLost);
        client.line.QueueFrame(Adjust);
        QTRY_COMPARE_WITH_TIMEOUT(owner.Written().size(), 1, WaitMs);
        QCOMPARE(client.line.AwaitedAnswers(), 1);

        owner.channels[0]->End(QStringLiteral("the owner stops"));
        QVERIFY(lost.wait(WaitMs));
        QVERIFY2(lost[0][0].toString().startsWith("the owner of the line ended: "),
                 qPrintable(lost[0][0].toString()));
        QCOMPARE(client.port->IsOpen(), false);
        QCOMPARE(client.line.AwaitedAnswers(), 0);
        QCOMPARE(client.line.ErrorFlag(), true);

        // The frame on the owner's line is answered there; the next frame of the client follows.
        owner.port->Receive(AckByte);
        client.line.QueueFrame(Enter);
        QTRY_COMPARE_WITH_TIMEOUT(owner.Written().size(), 2, WaitMs);
        QCOMPARE(owner.hellos.size(), 2);
    }

    // A client that sends frames without waiting for their answers has at most
    // WaitingFramesLimit of them waiting in the owner's send queue: the one beyond ends its
    // channel, saying why. The frames already waiting stay, and go out in their turn, their
    // answers to nobody.
    void aFloodOfFramesEndsTheClientsChannel()
    {
        Owner owner;
        RawClient client(owner.server.serverName());
        QTRY_VERIFY_WITH_TIMEOUT(client.Welcomed(), WaitMs);
        for (int i = 0; i < TLineTunnel::WaitingFramesLimit + 8; ++i)
            client.channel.Send(TunnelMessages::Frame(Enter));
        QTRY_COMPARE_WITH_TIMEOUT(client.ended.size(), 1, WaitMs);
        QCOMPARE(client.EndedWhy(), QStringLiteral("more than 32 frames waiting in the send queue"));
        QTRY_COMPARE_WITH_TIMEOUT(owner.ended.size(), 1, WaitMs);
        QCOMPARE(owner.ended[0], client.EndedWhy());

        // One on the line, awaiting its acknowledgement, and the others waiting.
        QCOMPARE(owner.Written().size(), 1);
        QCOMPARE(owner.line.SendQueue().size(), TLineTunnel::WaitingFramesLimit);
        for (int answered = 0; answered <= TLineTunnel::WaitingFramesLimit; ++answered) {
            QTRY_COMPARE_WITH_TIMEOUT(owner.Written().size(), answered + 1, WaitMs);
            owner.port->Receive(AckByte);
        }
        QVERIFY(owner.line.SendQueue().isEmpty());
    }

    // What is no frame of the tunnel ends the client's channel, and nothing of it goes out.
    void whatIsNoFrameEndsTheChannel_data()
    {
        QTest::addColumn<QByteArray>("message"); // a line as the client sends it
        QTest::addColumn<QString>("why");
        QTest::newRow("no hex") << QByteArray(R"({"frame":"02zz"})") << "a frame that is no hex";
        QTest::newRow("half a byte") << QByteArray(R"({"frame":"020"})") << "a frame that is no hex";
        QTest::newRow("no frame at all") << QByteArray(R"({"frame":""})") << "a frame that is no hex";
        QTest::newRow("a number") << QByteArray(R"({"frame":2})") << "a frame that is no hex";
        QTest::newRow("longer than a frame can be")
            << QByteArray(R"({"frame":")" + QByteArray(2 * (TLineTunnel::FrameLimit + 1), 'a') +
                          R"("})")
            << "a frame longer than 512 bytes";
        QTest::newRow("no message of the tunnel")
            << QByteArray(R"({"key":"enter"})") << "a message that is no frame";
        QTest::newRow("no JSON") << QByteArray("02 00 01 09") << "a message that is no JSON object";
        QTest::newRow("a message beyond the channel's bound")
            << QByteArray(R"({"frame":")" + QByteArray(TOwnerChannel::MessageLimit, 'a') +
                          R"("})")
            << "a message longer than 65536 bytes";
    }
    void whatIsNoFrameEndsTheChannel()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, why);
        Owner owner;
        RawClient client(owner.server.serverName());
        QTRY_VERIFY_WITH_TIMEOUT(client.Welcomed(), WaitMs);
        client.channel.Socket().write(message + '\n');

        QTRY_COMPARE_WITH_TIMEOUT(owner.ended.size(), 1, WaitMs);
        QCOMPARE(owner.ended[0], why);
        QTRY_COMPARE_WITH_TIMEOUT(client.ended.size(), 1, WaitMs);
        QVERIFY(owner.Written().isEmpty());
        QVERIFY(owner.line.SendQueue().isEmpty());
    }
};

QTEST_MAIN(TestTunnel)
#include "test_tunnel.moc"
