// The PJLink face against a controller written from the standard (PjlinkController.h), with a
// desk that answers as the owner's would (PjlinkDesk.h): every command and its answer, for a
// projector that answers, refuses, stays silent or whose line is busy; the password right and
// wrong; answers in order, one command at a time; two controllers at once; and the bounds: lines
// too long, garbage, a line never finished, idle connections, a flood, too many connections, a
// controller that vanishes mid-command, a new password.

#include "PjlinkController.h"
#include "PjlinkDesk.h"
#include "PjlinkFace.h"

#include <memory>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace
{

constexpr int WaitMs = TPjlinkController::WaitMs;
// The standard's own example of the digest.
const QByteArray StandardRandom = "498e4a67";
const QByteArray StandardPassword = "JBMIAProjectorLink";
const QByteArray StandardDigest = "5d8409bc1c3fa39749434aa3a5c38682";

// The face on the loopback address for the desk's range, from a base port free for all of it.
struct TServed {
    TPjlinkDesk Desk;
    std::unique_ptr<TPjlinkServer> Face;
    quint16 Base = 0;

    explicit TServed(const QByteArray& password = QByteArray(), const TPjlinkLimits& limits = {})
        : Face(MakePjlinkFace(Desk, limits))
    {
        for (int attempt = 0; attempt < 50 && Base == 0; ++attempt) {
            TRemoteListen listen;
            listen.port = quint16(20000 + QRandomGenerator::global()->bounded(40000));
            listen.secret = QString::fromLatin1(password);
            if (Face->Listen(listen, nullptr))
                Base = listen.port;
        }
    }
    quint16 Port(int projector) const { return quint16(Base + projector - 1); }
    // Connects controller to the projector's port: whether it was greeted.
    bool Greet(TPjlinkController& controller, int projector)
    {
        return controller.Connect(Port(projector)) && !controller.ReadGreeting().isEmpty();
    }
};

TPjlinkLimits IdleAfter(int ms)
{
    TPjlinkLimits limits;
    limits.IdleMs = ms;
    return limits;
}

QByteArray Json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

class TestPjlinkFace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The test's controller computes the digest as the standard's example does.
        QCOMPARE(TPjlinkController::Digest(StandardRandom, StandardPassword), StandardDigest);
    }

    void commands_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("outcome"); // the projector's result, "busy": the line is kept
        QTest::addColumn<int>("source");      // the source it reports
        QTest::addColumn<int>("beam");        // as last set: -1 never, 0 off, 1 on
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("request"); // of the desk; empty: none

        const QByteArray beamOff = R"({"command":"beam","projector":3,"state":"off"})";
        const QByteArray beamOn = R"({"command":"beam","projector":3,"state":"on"})";
        const QByteArray readSource = R"({"command":"source","projector":3})";
        const QByteArray none;
        auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };

        row("AVMT 31: beam off") << QByteArray("%1AVMT 31") << "done" << 3 << -1
                                 << QByteArray("%1AVMT=OK") << beamOff;
        row("AVMT 11: beam off") << QByteArray("%1AVMT 11") << "done" << 3 << -1
                                 << QByteArray("%1AVMT=OK") << beamOff;
        row("AVMT 30: beam on") << QByteArray("%1AVMT 30") << "done" << 3 << -1
                                << QByteArray("%1AVMT=OK") << beamOn;
        row("AVMT 10: beam on") << QByteArray("%1AVMT 10") << "done" << 3 << -1
                                << QByteArray("%1AVMT=OK") << beamOn;
        row("AVMT 31, no answer") << QByteArray("%1AVMT 31") << "no-answer" << 3 << -1
                                  << QByteArray("%1AVMT=ERR4") << beamOff;
        row("AVMT 31, not sent") << QByteArray("%1AVMT 31") << "not-sent" << 3 << -1
                                 << QByteArray("%1AVMT=ERR3") << beamOff;
        row("AVMT 31, unclear") << QByteArray("%1AVMT 31") << "unclear" << 3 << -1
                                << QByteArray("%1AVMT=ERR4") << beamOff;
        row("AVMT 31, refused") << QByteArray("%1AVMT 31") << "refused" << 3 << -1
                                << QByteArray("%1AVMT=ERR3") << beamOff;
        row("AVMT 31, stopped") << QByteArray("%1AVMT 31") << "stopped" << 3 << -1
                                << QByteArray("%1AVMT=ERR3") << beamOff;
        row("AVMT 31, line busy") << QByteArray("%1AVMT 31") << "busy" << 3 << -1
                                  << QByteArray("%1AVMT=ERR3") << beamOff;
        row("AVMT 21: no sound") << QByteArray("%1AVMT 21") << "done" << 3 << -1
                                 << QByteArray("%1AVMT=ERR2") << none;
        row("AVMT 20: no sound") << QByteArray("%1AVMT 20") << "done" << 3 << -1
                                 << QByteArray("%1AVMT=ERR2") << none;
        row("AVMT 32") << QByteArray("%1AVMT 32") << "done" << 3 << -1 << QByteArray("%1AVMT=ERR2")
                       << none;
        row("AVMT ?, beam off") << QByteArray("%1AVMT ?") << "done" << 3 << 0
                                << QByteArray("%1AVMT=31") << none;
        row("AVMT ?, beam on") << QByteArray("%1AVMT ?") << "done" << 3 << 1
                               << QByteArray("%1AVMT=30") << none;
        row("AVMT ?, never switched")
            << QByteArray("%1AVMT ?") << "done" << 3 << -1 << QByteArray("%1AVMT=ERR3") << none;

        row("INPT 11: source 3") << QByteArray("%1INPT 11") << "done" << 3 << -1
                                 << QByteArray("%1INPT=OK")
                                 << QByteArray(R"({"command":"source","projector":3,"source":3})");
        row("INPT 12: source 93") << QByteArray("%1INPT 12") << "done" << 3 << -1
                                  << QByteArray("%1INPT=OK")
                                  << QByteArray(
                                         R"({"command":"source","projector":3,"source":93})");
        row("INPT 11, no answer") << QByteArray("%1INPT 11") << "no-answer" << 3 << -1
                                  << QByteArray("%1INPT=ERR4")
                                  << QByteArray(R"({"command":"source","projector":3,"source":3})");
        row("INPT 13") << QByteArray("%1INPT 13") << "done" << 3 << -1 << QByteArray("%1INPT=ERR2")
                       << none;
        row("INPT 21") << QByteArray("%1INPT 21") << "done" << 3 << -1 << QByteArray("%1INPT=ERR2")
                       << none;
        row("INPT ?, source 3") << QByteArray("%1INPT ?") << "done" << 3 << -1
                                << QByteArray("%1INPT=11") << readSource;
        row("INPT ?, source 93") << QByteArray("%1INPT ?") << "done" << 93 << -1
                                 << QByteArray("%1INPT=12") << readSource;
        row("INPT ?, another source") << QByteArray("%1INPT ?") << "done" << 5 << -1
                                      << QByteArray("%1INPT=ERR3") << readSource;
        row("INPT ?, no answer") << QByteArray("%1INPT ?") << "no-answer" << 3 << -1
                                 << QByteArray("%1INPT=ERR4") << readSource;
        row("INPT ?, line busy") << QByteArray("%1INPT ?") << "busy" << 3 << -1
                                 << QByteArray("%1INPT=ERR3") << readSource;
        row("INST ?") << QByteArray("%1INST ?") << "done" << 3 << -1 << QByteArray("%1INST=11 12")
                      << none;

        row("POWR ?") << QByteArray("%1POWR ?") << "done" << 3 << -1 << QByteArray("%1POWR=ERR3")
                      << none;
        row("POWR 1") << QByteArray("%1POWR 1") << "done" << 3 << -1 << QByteArray("%1POWR=ERR2")
                      << none;
        row("POWR 0") << QByteArray("%1POWR 0") << "done" << 3 << -1 << QByteArray("%1POWR=ERR2")
                      << none;

        row("ERST ?, answers") << QByteArray("%1ERST ?") << "done" << 3 << -1
                               << QByteArray("%1ERST=000000") << readSource;
        row("ERST ?, no answer") << QByteArray("%1ERST ?") << "no-answer" << 3 << -1
                                 << QByteArray("%1ERST=000002") << readSource;
        row("ERST ?, refused") << QByteArray("%1ERST ?") << "refused" << 3 << -1
                               << QByteArray("%1ERST=000001") << readSource;
        row("ERST ?, not sent: nothing known of the projector")
            << QByteArray("%1ERST ?") << "not-sent" << 3 << -1 << QByteArray("%1ERST=ERR3")
            << readSource;
        row("ERST ?, line busy") << QByteArray("%1ERST ?") << "busy" << 3 << -1
                                 << QByteArray("%1ERST=ERR3") << readSource;

        row("LAMP ?: no lamp") << QByteArray("%1LAMP ?") << "done" << 3 << -1
                               << QByteArray("%1LAMP=ERR1") << none;
        row("NAME ?") << QByteArray("%1NAME ?") << "done" << 3 << -1
                      << QByteArray("%1NAME=Projector 3") << none;
        row("INF1 ?") << QByteArray("%1INF1 ?") << "done" << 3 << -1 << QByteArray("%1INF1=Barco")
                      << none;
        row("INF2 ?") << QByteArray("%1INF2 ?") << "done" << 3 << -1 << QByteArray("%1INF2=708")
                      << none;
        row("INFO ?") << QByteArray("%1INFO ?") << "done" << 3 << -1
                      << QByteArray("%1INFO=RS-232 address 3") << none;
        row("CLSS ?") << QByteArray("%1CLSS ?") << "done" << 3 << -1 << QByteArray("%1CLSS=1")
                      << none;

        row("a query with a parameter")
            << QByteArray("%1NAME 1") << "done" << 3 << -1 << QByteArray("%1NAME=ERR2") << none;
        row("no separator") << QByteArray("%1CLSS?") << "done" << 3 << -1
                            << QByteArray("%1CLSS=ERR2") << none;
        row("no parameter") << QByteArray("%1AVMT") << "done" << 3 << -1
                            << QByteArray("%1AVMT=ERR2") << none;
        row("the longest line") << "%1NAME " + QByteArray(128, 'x') << "done" << 3 << -1
                                << QByteArray("%1NAME=ERR2") << none;
        row("undefined command") << QByteArray("%1FREZ ?") << "done" << 3 << -1
                                 << QByteArray("%1FREZ=ERR1") << none;
        row("a class 2 command") << QByteArray("%2POWR ?") << "done" << 3 << -1
                                 << QByteArray("%2POWR=ERR1") << none;
        row("small letters") << QByteArray("%1powr ?") << "done" << 3 << -1
                             << QByteArray("%1powr=ERR1") << none;
    }
    void commands()
    {
        QFETCH(QByteArray, command);
        QFETCH(QString, outcome);
        QFETCH(int, source);
        QFETCH(int, beam);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, request);

        TServed served;
        QVERIFY(served.Base != 0);
        served.Desk.Busy = outcome == QStringLiteral("busy");
        served.Desk.Outcome.insert(3, outcome);
        served.Desk.Source.insert(3, source);
        if (beam >= 0)
            served.Desk.Beam.insert(3, beam == 1);

        TPjlinkController controller;
        QVERIFY(controller.Connect(served.Port(3)));
        QCOMPARE(controller.ReadGreeting(), QByteArray("PJLINK 0"));
        QCOMPARE(controller.Ask(command), answer);
        if (request.isEmpty()) {
            QVERIFY(served.Desk.Requests.isEmpty());
            return;
        }
        QCOMPARE(served.Desk.Requests.size(), 1);
        QCOMPARE(Json(served.Desk.Requests.first()), request);
        QCOMPARE(served.Desk.Origins.first(), QStringLiteral("pjlink 3 127.0.0.1"));
        // What switches something is told in the day's log; the queries that poll are not.
        const QString logged = QStringLiteral("[pjlink] 127.0.0.1: projector 3 ") +
                               QString::fromLatin1(command.mid(2));
        QCOMPARE(served.Desk.Logged.contains(logged), !command.endsWith('?'));
    }

    void password_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("given"); // the password the controller digests
        QTest::addColumn<QByteArray>("line");  // its first line, DIGEST: the digest of given
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("accepted");

        const QByteArray password = "vz7k3mqa";
        QTest::newRow("right") << password << password << QByteArray("DIGEST%1CLSS ?")
                               << QByteArray("%1CLSS=1") << true;
        QTest::newRow("right, the digest in capitals")
            << password << password << QByteArray("DIGEST%1CLSS ?") << QByteArray("%1CLSS=1")
            << true;
        QTest::newRow("the digest alone, then the command")
            << password << password << QByteArray("DIGEST\r%1CLSS ?") << QByteArray("%1CLSS=1")
            << true;
        QTest::newRow("wrong") << password << QByteArray("vz7k3mqb") << QByteArray("DIGEST%1CLSS ?")
                               << QByteArray("PJLINK ERRA") << false;
        QTest::newRow("none") << password << password << QByteArray("%1CLSS ?")
                              << QByteArray("PJLINK ERRA") << false;
        QTest::newRow("the standard's example digest")
            << password << password << StandardDigest + "%1CLSS ?" << QByteArray("PJLINK ERRA")
            << false;
        QTest::newRow("a wrong command switches nothing")
            << password << QByteArray() << QByteArray("DIGEST%1AVMT 31")
            << QByteArray("PJLINK ERRA") << false;
        QTest::newRow("none asked") << QByteArray() << QByteArray() << QByteArray("%1CLSS ?")
                                    << QByteArray("%1CLSS=1") << true;
    }
    void password()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, given);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, answer);
        QFETCH(bool, accepted);

        TPjlinkLimits limits;
        limits.WrongPasswordAnswerMs = 200;
        TServed served(password, limits);
        QVERIFY(served.Base != 0);
        int changes = 0;
        served.Face->SetChanged([&changes] { ++changes; });
        TPjlinkController controller;
        QVERIFY(controller.Connect(served.Port(2)));
        const QByteArray greeting = controller.ReadGreeting();
        if (password.isEmpty()) {
            QCOMPARE(greeting, QByteArray("PJLINK 0"));
        } else {
            QVERIFY2(QRegularExpression(QStringLiteral("^PJLINK 1 [0-9a-f]{8}$"))
                         .match(QString::fromLatin1(greeting))
                         .hasMatch(),
                     greeting.constData());
        }
        QByteArray digest = TPjlinkController::Digest(controller.Random(), given);
        if (QByteArray(QTest::currentDataTag()).contains("capitals"))
            digest = digest.toUpper();
        QElapsedTimer answered;
        answered.start();
        controller.Write(QByteArray(line).replace("DIGEST", digest) + '\r');
        QCOMPARE(controller.ReadLine(), answer);
        // A wrong password is answered late, so that passwords cannot be tried fast.
        if (!accepted)
            QVERIFY(answered.elapsed() >= limits.WrongPasswordAnswerMs);
        QCOMPARE(controller.WaitClosed(accepted ? 0 : WaitMs), !accepted);
        QVERIFY(served.Desk.Requests.isEmpty());
        QCOMPARE(served.Face->WrongSecrets(), accepted ? 0 : 1);
        if (!accepted) {
            QVERIFY(changes > 0);
            QVERIFY(served.Desk.Logged.contains(
                QStringLiteral("[pjlink] 127.0.0.1: projector 2: wrong password")));
        } else {
            // Later commands on the connection need no digest.
            controller.Write("%1INF2 ?\r");
            QCOMPARE(controller.ReadLine(), QByteArray("%1INF2=708"));
        }
        for (const QString& logged : std::as_const(served.Desk.Logged)) {
            QVERIFY2(password.isEmpty() || !logged.contains(QString::fromLatin1(password)),
                     qPrintable(logged));
            QVERIFY2(!logged.contains(QString::fromLatin1(digest), Qt::CaseInsensitive),
                     qPrintable(logged));
        }
    }

    void greetingsDiffer()
    {
        TServed served("vz7k3mqa");
        QVERIFY(served.Base != 0);
        TPjlinkController first;
        TPjlinkController second;
        QVERIFY(first.Connect(served.Port(1)));
        QVERIFY(second.Connect(served.Port(1)));
        first.ReadGreeting();
        second.ReadGreeting();
        QVERIFY(!first.Random().isEmpty());
        QVERIFY(first.Random() != second.Random());
        // A digest seen on one connection opens no other.
        second.Write(TPjlinkController::Digest(first.Random(), "vz7k3mqa") + "%1CLSS ?\r");
        QCOMPARE(second.ReadLine(), QByteArray("PJLINK ERRA"));
        QCOMPARE(first.Ask("%1CLSS ?", "vz7k3mqa"), QByteArray("%1CLSS=1"));
    }

    void answersInOrder()
    {
        TServed served;
        QVERIFY(served.Base != 0);
        served.Desk.Hold = true;
        served.Desk.Source.insert(1, 93);
        TPjlinkController controller;
        QVERIFY(served.Greet(controller, 1));
        controller.Write("%1AVMT 31\r%1CLSS ?\r%1INPT ?\r");
        QTRY_COMPARE_WITH_TIMEOUT(served.Desk.Requests.size(), 1, WaitMs);
        served.Desk.Release();
        // The query that needs no line waits for the answer before it.
        QCOMPARE(controller.ReadLine(), QByteArray("%1AVMT=OK"));
        QCOMPARE(controller.ReadLine(), QByteArray("%1CLSS=1"));
        QCOMPARE(controller.ReadLine(), QByteArray("%1INPT=12"));
        QCOMPARE(served.Desk.MostUnderWay, 1);
    }

    // A controller that sends more than the face takes: what the face has not taken waits in the
    // controller's own buffers, whether a command waits for the line or the controller does not
    // take its answers.
    void floodStaysWithTheController_data()
    {
        QTest::addColumn<bool>("hold");
        QTest::addColumn<bool>("readAnswers");

        QTest::newRow("while a command runs") << true << true;
        QTest::newRow("answers not taken") << false << false;
    }
    void floodStaysWithTheController()
    {
        QFETCH(bool, hold);
        QFETCH(bool, readAnswers);

        const TPjlinkLimits limits = IdleAfter(2000);
        TServed served(QByteArray(), limits);
        QVERIFY(served.Base != 0);
        served.Desk.Hold = hold;
        TPjlinkController controller;
        if (!readAnswers)
            controller.Connection().setReadBufferSize(1);
        QVERIFY(served.Greet(controller, 2));
        // More than the system's buffers of a connection on the loopback address hold.
        constexpr int FloodBytes = 16 * 1024 * 1024;
        const QByteArray command = hold ? "%1AVMT 31\r" : "%1INFO ?\r";
        controller.Write(command.repeated(FloodBytes / command.size()));
        QSignalSpy written(&controller.Connection(), &QTcpSocket::bytesWritten);
        while (written.wait(300))
            written.clear();
        QVERIFY(controller.Connection().bytesToWrite() > 0);
        QCOMPARE(served.Desk.Requests.size(), hold ? 1 : 0);
        // Idle, and then also unable to take what is left to send, it loses its place.
        QTRY_VERIFY_WITH_TIMEOUT(served.Face->Clients().isEmpty(), 3 * limits.IdleMs);
    }

    void flood()
    {
        TServed served;
        QVERIFY(served.Base != 0);
        TPjlinkController controller;
        QVERIFY(served.Greet(controller, 4));
        constexpr int Pairs = 1000;
        QByteArray lines;
        for (int i = 0; i < Pairs; ++i)
            lines += "%1AVMT 31\r%1NAME ?\r";
        controller.Write(lines);
        const QList<QByteArray> answers = controller.ReadLines(2 * Pairs);
        QCOMPARE(answers.size(), 2 * Pairs);
        for (int i = 0; i < Pairs; ++i) {
            QCOMPARE(answers.at(2 * i), QByteArray("%1AVMT=OK"));
            QCOMPARE(answers.at(2 * i + 1), QByteArray("%1NAME=Projector 4"));
        }
        // One command of the connection at a time on the line, whatever it sends.
        QCOMPARE(served.Desk.Requests.size(), Pairs);
        QCOMPARE(served.Desk.MostUnderWay, 1);
    }

    void twoControllers()
    {
        TServed served;
        QVERIFY(served.Base != 0);
        served.Desk.Hold = true;
        served.Desk.Outcome.insert(2, QStringLiteral("no-answer"));
        TPjlinkController onThree;
        TPjlinkController alsoOnThree;
        TPjlinkController onTwo;
        for (auto [controller, projector] :
             {std::pair{&onThree, 3}, std::pair{&alsoOnThree, 3}, std::pair{&onTwo, 2}}) {
            QVERIFY(controller->Connect(served.Port(projector)));
            QCOMPARE(controller->ReadGreeting(), QByteArray("PJLINK 0"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(served.Face->Clients().size(), 3, WaitMs);
        QStringList kinds;
        for (const TRemoteClient& client : served.Face->Clients()) {
            QCOMPARE(client.address, QStringLiteral("127.0.0.1"));
            kinds.append(client.kind);
        }
        kinds.sort();
        QCOMPARE(kinds, QStringList({"pjlink 2", "pjlink 3", "pjlink 3"}));

        onThree.Send("%1AVMT 31");
        alsoOnThree.Send("%1AVMT 30");
        onTwo.Send("%1AVMT 31");
        QTRY_COMPARE_WITH_TIMEOUT(served.Desk.Requests.size(), 3, WaitMs);
        served.Desk.Release();
        QCOMPARE(onThree.ReadLine(), QByteArray("%1AVMT=OK"));
        QCOMPARE(alsoOnThree.ReadLine(), QByteArray("%1AVMT=OK"));
        QCOMPARE(onTwo.ReadLine(), QByteArray("%1AVMT=ERR4"));
        QCOMPARE(served.Desk.MostUnderWay, 3);
        // The beam as the last of them switched it.
        QCOMPARE(onThree.Ask("%1AVMT ?"), QByteArray("%1AVMT=30"));
    }

    void closed_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArrayList>("answered"); // before it closes
        QTest::addColumn<QString>("logged");          // why, in the day's log

        const QString tooLong = QStringLiteral("a line longer than 136 bytes");
        const QString noCommand = QStringLiteral("not a PJLink command line");
        QTest::newRow("a line of 137 bytes")
            << "%1NAME " + QByteArray(129, 'x') + '\r' << QByteArrayList() << tooLong;
        QTest::newRow("an endless line") << QByteArray(4096, 'x') << QByteArrayList() << tooLong;
        QTest::newRow("a long line after a command")
            << "%1CLSS ?\r" + QByteArray(200, 'x') << QByteArrayList({"%1CLSS=1"}) << tooLong;
        QTest::newRow("bytes that are no text")
            << QByteArray::fromHex("00ff1b0d") << QByteArrayList() << noCommand;
        QTest::newRow("words") << QByteArray("hello\r") << QByteArrayList() << noCommand;
        QTest::newRow("a body too short") << QByteArray("%1AV\r") << QByteArrayList() << noCommand;
        QTest::newRow("garbage after a command")
            << QByteArray("%1INF1 ?\r\x01\x02\r") << QByteArrayList({"%1INF1=Barco"}) << noCommand;
    }
    void closed()
    {
        QFETCH(QByteArray, sent);
        QFETCH(QByteArrayList, answered);
        QFETCH(QString, logged);

        TServed served;
        QVERIFY(served.Base != 0);
        TPjlinkController controller;
        QVERIFY(served.Greet(controller, 1));
        controller.Write(sent);
        QVERIFY(controller.WaitClosed());
        QCOMPARE(controller.ReadLines(answered.size()), answered);
        QVERIFY(controller.Unread().isEmpty());
        QVERIFY2(served.Desk.Logged.contains(
                     QStringLiteral("[pjlink] 127.0.0.1: projector 1: closed: ") + logged),
                 qPrintable(served.Desk.Logged.join('\n')));
        QTRY_VERIFY_WITH_TIMEOUT(served.Face->Clients().isEmpty(), WaitMs);
    }

    void refusalsFillNoLog()
    {
        TPjlinkLimits limits;
        limits.RefusalLogMs = 200;
        TServed served(QByteArray(), limits);
        QVERIFY(served.Base != 0);
        constexpr int Refused = 50;
        for (int i = 0; i < Refused; ++i) {
            TPjlinkController controller;
            QVERIFY(served.Greet(controller, 1 + i % 4));
            controller.Write("hello\r");
            QVERIFY(controller.WaitClosed());
        }
        // Each refusal told, or counted in a line at the end of the interval after one told.
        const QRegularExpression counted(
            QStringLiteral("^\\[pjlink\\] .*: closed: not a PJLink command line \\(the last of "
                           "(\\d+) refusals not logged one by one\\)$"));
        int told = 0;
        int untold = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                told = 0;
                untold = 0;
                for (const QString& line : std::as_const(served.Desk.Logged)) {
                    told += line.endsWith(QStringLiteral(": closed: not a PJLink command line"));
                    untold += counted.match(line).captured(1).toInt();
                }
                return told + untold == Refused;
            }(),
            WaitMs);
        QVERIFY2(told <= 5, qPrintable(served.Desk.Logged.join('\n')));
    }

    void aLineTooLongWaitsItsTurn()
    {
        TServed served;
        QVERIFY(served.Base != 0);
        served.Desk.Hold = true;
        TPjlinkController controller;
        QVERIFY(served.Greet(controller, 1));
        // A command for the line, two that wait behind it, and a line too long after them: the
        // connection stays open while they wait, and closes once they are answered.
        controller.Write("%1AVMT 31\r" + QByteArray("%1CLSS ?\r").repeated(2) +
                         QByteArray(400, 'x'));
        QTRY_COMPARE_WITH_TIMEOUT(served.Desk.Requests.size(), 1, WaitMs);
        QVERIFY(!controller.WaitClosed(300));
        served.Desk.Release();
        QCOMPARE(controller.ReadLines(3), QByteArrayList({"%1AVMT=OK", "%1CLSS=1", "%1CLSS=1"}));
        QVERIFY(controller.WaitClosed());
    }

    void idle_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("answered");

        QTest::newRow("nothing sent") << QByteArray() << QByteArray();
        QTest::newRow("a line never finished") << QByteArray("%1POWR") << QByteArray();
        QTest::newRow("line ends only") << QByteArray("\r\n\r\n") << QByteArray();
        QTest::newRow("after a command") << QByteArray("%1CLSS ?\r") << QByteArray("%1CLSS=1");
    }
    void idle()
    {
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, answered);

        const TPjlinkLimits limits = IdleAfter(300);
        TServed served(QByteArray(), limits);
        QVERIFY(served.Base != 0);
        TPjlinkController controller;
        QVERIFY(served.Greet(controller, 2));
        controller.Write(sent);
        QCOMPARE(controller.ReadLine(answered.isEmpty() ? 0 : WaitMs), answered);
        QVERIFY(controller.WaitClosed());
        QTRY_VERIFY_WITH_TIMEOUT(served.Face->Clients().isEmpty(), WaitMs);
    }

    void commandsKeepAConnectionOpen()
    {
        const TPjlinkLimits limits = IdleAfter(300);
        TServed served(QByteArray(), limits);
        QVERIFY(served.Base != 0);
        TPjlinkController controller;
        QVERIFY(served.Greet(controller, 2));
        // A command every 100 ms for five times the idle time.
        QTimer pace;
        int sent = 0;
        QObject::connect(&pace, &QTimer::timeout, [&] {
            controller.Send("%1CLSS ?");
            ++sent;
        });
        pace.start(100);
        QTRY_VERIFY_WITH_TIMEOUT(sent >= 15 || !controller.Connected(), WaitMs);
        pace.stop();
        QVERIFY(controller.Connected());
    }

    void tooManyConnections()
    {
        TPjlinkLimits limits;
        limits.ConnectionsPerPort = 2;
        TServed served(QByteArray(), limits);
        QVERIFY(served.Base != 0);
        auto first = std::make_unique<TPjlinkController>();
        TPjlinkController second;
        TPjlinkController third;
        TPjlinkController elsewhere;
        QVERIFY(first->Connect(served.Port(3)));
        QCOMPARE(first->ReadGreeting(), QByteArray("PJLINK 0"));
        QVERIFY(second.Connect(served.Port(3)));
        QCOMPARE(second.ReadGreeting(), QByteArray("PJLINK 0"));
        QVERIFY(third.Connect(served.Port(3)));
        QVERIFY(third.WaitClosed());
        QVERIFY(third.Unread().isEmpty());
        QVERIFY(served.Desk.Logged.contains(
            QStringLiteral("[pjlink] 127.0.0.1: projector 3: closed: more than 2 connections")));
        // The other ports count their own.
        QVERIFY(elsewhere.Connect(served.Port(4)));
        QCOMPARE(elsewhere.ReadGreeting(), QByteArray("PJLINK 0"));
        // A place that comes free is taken again.
        first.reset();
        QTRY_COMPARE_WITH_TIMEOUT(served.Face->Clients().size(), 2, WaitMs);
        TPjlinkController again;
        QVERIFY(again.Connect(served.Port(3)));
        QCOMPARE(again.ReadGreeting(), QByteArray("PJLINK 0"));
        QCOMPARE(second.Ask("%1CLSS ?"), QByteArray("%1CLSS=1"));
    }

    void controllerVanishesMidCommand()
    {
        TServed served;
        QVERIFY(served.Base != 0);
        served.Desk.Hold = true;
        {
            TPjlinkController controller;
            QVERIFY(served.Greet(controller, 1));
            controller.Send("%1AVMT 31");
            QTRY_COMPARE_WITH_TIMEOUT(served.Desk.Requests.size(), 1, WaitMs);
            controller.Connection().abort();
        }
        // The press goes on on the line; its events go nowhere.
        QTRY_COMPARE_WITH_TIMEOUT(served.Desk.Forgotten, QList<int>({1}), WaitMs);
        served.Desk.Release();
        QTRY_VERIFY_WITH_TIMEOUT(served.Face->Clients().isEmpty(), WaitMs);
    }

    void newPassword()
    {
        TServed served("vz7k3mqa");
        QVERIFY(served.Base != 0);
        TPjlinkController before;
        QVERIFY(served.Greet(before, 1));
        QCOMPARE(before.Ask("%1CLSS ?", "vz7k3mqa"), QByteArray("%1CLSS=1"));

        served.Face->NewSecret(QStringLiteral("h4np8wxe"));
        QVERIFY(before.WaitClosed());
        TPjlinkController old;
        QVERIFY(served.Greet(old, 1));
        QCOMPARE(old.Ask("%1CLSS ?", "vz7k3mqa"), QByteArray("PJLINK ERRA"));
        TPjlinkController renewed;
        QVERIFY(served.Greet(renewed, 1));
        QCOMPARE(renewed.Ask("%1CLSS ?", "h4np8wxe"), QByteArray("%1CLSS=1"));

        served.Face->NewSecret(QString());
        QVERIFY(renewed.WaitClosed());
        TPjlinkController open;
        QVERIFY(open.Connect(served.Port(1)));
        QCOMPARE(open.ReadGreeting(), QByteArray("PJLINK 0"));
    }

    void listening()
    {
        TServed served;
        QVERIFY(served.Base != 0);
        QVERIFY(served.Face->IsListening());

        // Listening again moves the face: the range 2 to 3 on the ports of addresses 2 and 3.
        served.Desk.First = 2;
        served.Desk.Last = 3;
        TRemoteListen listen;
        listen.port = served.Base;
        QString why;
        QVERIFY2(served.Face->Listen(listen, &why), qPrintable(why));
        TPjlinkController one;
        QVERIFY(!one.Connect(served.Port(1)));
        TPjlinkController three;
        QVERIFY(three.Connect(served.Port(3)));
        QCOMPARE(three.ReadGreeting(), QByteArray("PJLINK 0"));
        QCOMPARE(three.Ask("%1NAME ?"), QByteArray("%1NAME=Projector 3"));

        // A port that another program holds: the face does not listen, and says why.
        TServed other;
        QVERIFY(other.Base != 0);
        listen.port = quint16(other.Base - 1);
        QVERIFY(!served.Face->Listen(listen, &why));
        QVERIFY2(why.startsWith(QStringLiteral("port %1 for projector 2: ").arg(other.Base)),
                 qPrintable(why));
        QVERIFY(!served.Face->IsListening());
        QVERIFY(three.WaitClosed());

        listen.port = 65530;
        served.Desk.Last = 16;
        QVERIFY(!served.Face->Listen(listen, &why));
        QCOMPARE(why, QStringLiteral("the ports 65531 to 65545 do not exist"));
        listen.port = served.Base;
        listen.host = QStringLiteral("projector-room");
        QVERIFY(!served.Face->Listen(listen, &why));
        QCOMPARE(why, QStringLiteral("projector-room is not an address"));

        served.Desk.Last = 3;
        listen.host = QStringLiteral("127.0.0.1");
        QVERIFY(served.Face->Listen(listen, &why));
        served.Face->Close();
        QVERIFY(!served.Face->IsListening());
        TPjlinkController closed;
        QVERIFY(!closed.Connect(served.Port(2)));
    }
};

QTEST_GUILESS_MAIN(TestPjlinkFace)
#include "test_pjlinkface.moc"
