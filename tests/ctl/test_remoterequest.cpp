// What a network face may ask for: each command of the network with its fields made into the
// request that quorvanectl runs, and everything else refused with its reason, above all what
// would name a file, a directory, the port or the range.

#include "RemoteRequest.h"

#include <QJsonDocument>
#include <QTest>

namespace
{

QJsonObject Object(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestRemoteRequest : public QObject
{
    Q_OBJECT

private slots:
    void requestsOfTheNetwork_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("projector"); // 0: the range
        QTest::addColumn<QString>("detail"); // the key, the set, the state or the source

        QTest::newRow("a key") << QByteArray(R"({"command":"key","projector":1,"key":"enter"})")
                               << int(TDeskCommand::Key) << 1 << "enter";
        QTest::newRow("a digit for all") << QByteArray(R"({"command":"key","projector":"all","key":"7"})")
                                         << int(TDeskCommand::Key) << 0 << "7";
        QTest::newRow("the range by default") << QByteArray(R"({"command":"key","key":"up"})")
                                              << int(TDeskCommand::Key) << 0 << "up";
        QTest::newRow("beam off") << QByteArray(R"({"command":"beam","projector":16,"state":"off"})")
                                  << int(TDeskCommand::Beam) << 16 << "off";
        QTest::newRow("text on") << QByteArray(R"({"command":"text","projector":2,"state":"on"})")
                                 << int(TDeskCommand::Text) << 2 << "on";
        QTest::newRow("source read") << QByteArray(R"({"command":"source"})")
                                     << int(TDeskCommand::Source) << 0 << "0";
        QTest::newRow("source select") << QByteArray(R"({"command":"source","projector":3,"source":93})")
                                       << int(TDeskCommand::Source) << 3 << "93";
        QTest::newRow("a colour step") << QByteArray(R"({"command":"step","projector":1,"value":"red-cut-off","direction":"down"})")
                                       << int(TDeskCommand::Step) << 1 << "red-cut-off down";
        QTest::newRow("brightness up for all") << QByteArray(R"({"command":"step","value":"brightness","direction":"up"})")
                                               << int(TDeskCommand::Step) << 0 << "brightness up";
        QTest::newRow("values") << QByteArray(R"({"command":"values","projector":4})")
                                << int(TDeskCommand::Values) << 4 << "";
        QTest::newRow("scan") << QByteArray(R"({"command":"scan"})") << int(TDeskCommand::Scan) << 0
                              << "";
        QTest::newRow("fast setup") << QByteArray(R"({"command":"fast-setup","set":"2.32"})")
                                    << int(TDeskCommand::FastSetup) << 0 << "2.32";
        QTest::newRow("compare") << QByteArray(R"({"command":"compare","set":"3.1"})")
                                 << int(TDeskCommand::Compare) << 0 << "3.1";
    }
    void requestsOfTheNetwork()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, command);
        QFETCH(int, projector);
        QFETCH(QString, detail);
        const auto parsed = RemoteRequestFromJson(QJsonDocument::fromJson(json).object());
        if (const QString* why = std::get_if<QString>(&parsed))
            QFAIL(qPrintable(*why));
        const TCtlRequest& request = std::get<TCtlRequest>(parsed);
        QCOMPARE(int(request.kind), int(TCtlRequest::Kind::Run));
        QVERIFY(request.Json);
        QCOMPARE(int(request.Command), command);
        QCOMPARE(request.Projector.value_or(0), projector);
        QVERIFY(!request.Port && !request.FirstProjector && !request.LastProjector);
        QCOMPARE(request.WaitSeconds, 0);
        QVERIFY(request.File.isEmpty() && request.Directory.isEmpty());
        switch (request.Command) {
        case TDeskCommand::Key:
            QCOMPARE(request.KeyName, detail);
            break;
        case TDeskCommand::Beam:
        case TDeskCommand::Text:
            QCOMPARE(request.On, detail == "on");
            break;
        case TDeskCommand::Source:
            QCOMPARE(QString::number(request.Source), detail);
            break;
        case TDeskCommand::Step:
            QCOMPARE(request.Value + (request.Up ? " up" : " down"), detail);
            break;
        case TDeskCommand::FastSetup:
        case TDeskCommand::Compare:
            QCOMPARE(request.SetVersion, detail);
            break;
        default:
            break;
        }
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("reason");

        QTest::newRow("no command") << QByteArray("{}") << "no such command: \"\"";
        QTest::newRow("an unknown command") << QByteArray(R"({"command":"format"})")
                                            << "no such command: \"format\"";
        QTest::newRow("read-block names a file")
            << QByteArray(R"({"command":"read-block","projector":1,"source":3,"file":"/etc/x"})")
            << "\"read-block\" is not offered on the network";
        QTest::newRow("write-all names a directory")
            << QByteArray(R"({"command":"write-all","directory":"/tmp"})")
            << "\"write-all\" is not offered on the network";
        QTest::newRow("a compare with a directory")
            << QByteArray(R"({"command":"compare","directory":"/tmp"})")
            << "\"compare\" takes no field \"directory\"";
        QTest::newRow("a port") << QByteArray(R"({"command":"key","key":"enter","port":"/dev/ttyS0"})")
                                << "\"key\" takes no field \"port\"";
        QTest::newRow("a range") << QByteArray(R"({"command":"scan","projector":3})")
                                 << "\"scan\" takes no field \"projector\"";
        QTest::newRow("a wait") << QByteArray(R"({"command":"fast-setup","set":"3.1","wait":60})")
                                << "\"fast-setup\" takes no field \"wait\"";
        QTest::newRow("projector 0") << QByteArray(R"({"command":"key","projector":0,"key":"enter"})")
                                     << "\"projector\" is a projector address 1 to 16 or \"all\"";
        QTest::newRow("projector 17") << QByteArray(R"({"command":"key","projector":17,"key":"enter"})")
                                      << "\"projector\" is a projector address 1 to 16 or \"all\"";
        QTest::newRow("projector 1.5") << QByteArray(R"({"command":"key","projector":1.5,"key":"enter"})")
                                       << "\"projector\" is a projector address 1 to 16 or \"all\"";
        QTest::newRow("projector as text") << QByteArray(R"({"command":"key","projector":"1","key":"enter"})")
                                           << "\"projector\" is a projector address 1 to 16 or \"all\"";
        QTest::newRow("no key") << QByteArray(R"({"command":"key","projector":1})")
                                << "\"key\" is one of adjust, exit, enter, standby, text, 0 to 9, "
                                   "up, down, left, right";
        QTest::newRow("a key in capitals") << QByteArray(R"({"command":"key","key":"ENTER"})")
                                           << "\"key\" is one of adjust, exit, enter, standby, "
                                              "text, 0 to 9, up, down, left, right";
        QTest::newRow("a beam without a state") << QByteArray(R"({"command":"beam","projector":1})")
                                                << "\"state\" is \"on\" or \"off\"";
        QTest::newRow("a beam of true") << QByteArray(R"({"command":"beam","state":true})")
                                        << "\"state\" is \"on\" or \"off\"";
        QTest::newRow("source 4") << QByteArray(R"({"command":"source","source":4})")
                                  << "\"source\" is 3 or 93";
        QTest::newRow("a step of no value") << QByteArray(R"({"command":"step","value":"gamma","direction":"up"})")
                                            << "\"value\" is one of brightness, contrast, red-gain, "
                                               "red-cut-off, green-gain, green-cut-off, blue-gain, "
                                               "blue-cut-off";
        QTest::newRow("a step without a direction") << QByteArray(R"({"command":"step","value":"contrast"})")
                                                    << "\"direction\" is \"up\" or \"down\"";
        QTest::newRow("values take no value") << QByteArray(R"({"command":"values","value":"contrast"})")
                                              << "\"values\" takes no field \"value\"";
        QTest::newRow("a set that is none") << QByteArray(R"({"command":"fast-setup","set":"/tmp"})")
                                            << "\"set\" is one of 3.1|2.32";
        QTest::newRow("a long name is cut")
            << QByteArray(R"({"command":"key","key":"enter","aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa":1})")
            << "\"key\" takes no field \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"";
    }
    void refusals()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, reason);
        const auto parsed = RemoteRequestFromJson(Object(json.constData()));
        QVERIFY(std::holds_alternative<QString>(parsed));
        QCOMPARE(std::get<QString>(parsed), reason);
    }
};

QTEST_GUILESS_MAIN(TestRemoteRequest)
#include "test_remoterequest.moc"
