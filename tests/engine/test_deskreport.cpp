// The desk's report, for requests as quorvanectl's command line makes them: the line for people
// and the JSON object of each kind of result, the closing object of a run, and the exit status
// that a run's results give.

#include "CtlRequest.h"
#include "DeskReport.h"

#include <QJsonDocument>
#include <QTest>

Q_DECLARE_METATYPE(TDeskOutcome)

namespace
{

TDeskResult Result(const QStringList& arguments, int projector, TDeskOutcome outcome,
                  const QString& reason = QString(), std::optional<int> source = std::nullopt)
{
    const TCtlRequest request = ParseCtlRequest(arguments);
    TDeskResult result = DeskResultFor(request, projector);
    result.Outcome = outcome;
    result.Reason = reason;
    result.ReportedSource = source;
    return result;
}

// The result with what was read back: a step's percentage, or the values by their words.
TDeskResult WithReadBack(TDeskResult result, std::optional<int> percent,
                         const QList<std::pair<QString, int>>& values = {})
{
    result.Percent = percent;
    result.Values = values;
    return result;
}

} // namespace

class TestDeskReport : public QObject
{
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<TDeskResult>("result");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("key done")
            << Result({"key", "all", "adjust"}, 3, TDeskOutcome::Done)
            << "projector 3: key adjust: done"
            << QByteArray(
                   "{\"command\":\"key\",\"key\":\"adjust\",\"projector\":3,\"result\":\"done\"}");
        QTest::newRow("beam refused")
            << Result({"beam", "off", "4"}, 4, TDeskOutcome::Refused, "the projector answered NAK")
            << "projector 4: beam off: refused (the projector answered NAK)"
            << QByteArray(
                   "{\"command\":\"beam\",\"projector\":4,\"reason\":\"the projector answered "
                   "NAK\",\"result\":\"refused\",\"state\":\"off\"}");
        QTest::newRow("key unclear")
            << Result({"key", "all", "enter"}, 2, TDeskOutcome::Unclear,
                      "the ACK came after 23 stray bytes: 41 42 43 44 45 46 47 48 ...")
            << "projector 2: key enter: unclear (the ACK came after 23 stray bytes: 41 42 43 44 45 "
               "46 47 48 ...)"
            << QByteArray("{\"command\":\"key\",\"key\":\"enter\",\"projector\":2,\"reason\":\"the "
                          "ACK came after 23 stray bytes: 41 42 43 44 45 46 47 48 ...\",\"result\":"
                          "\"unclear\"}");
        QTest::newRow("text not sent")
            << Result({"text", "on", "all"}, 1, TDeskOutcome::NotSent,
                      "PORT: cannot open /dev/ttyS0: No such file")
            << "projector 1: text on: not sent (PORT: cannot open /dev/ttyS0: No such file)"
            << QByteArray("{\"command\":\"text\",\"projector\":1,\"reason\":\"PORT: cannot open "
                          "/dev/ttyS0: No such file\",\"result\":\"not-sent\",\"state\":\"on\"}");
        QTest::newRow("source reported")
            << Result({"source", "all"}, 2, TDeskOutcome::Done, QString(), 93)
            << "projector 2: source 93"
            << QByteArray(
                   "{\"command\":\"source\",\"projector\":2,\"result\":\"done\",\"source\":93}");
        QTest::newRow("source without an answer")
            << Result({"source", "all"}, 5, TDeskOutcome::NoAnswer, "no source record came")
            << "projector 5: source: no answer (no source record came)"
            << QByteArray(
                   "{\"command\":\"source\",\"projector\":5,\"reason\":\"no source record came\","
                   "\"result\":\"no-answer\"}");
        QTest::newRow("source switched")
            << Result({"source", "2", "93"}, 2, TDeskOutcome::Done)
            << "projector 2: source 93: done"
            << QByteArray(
                   "{\"command\":\"source\",\"projector\":2,\"result\":\"done\",\"source\":93}");
        QTest::newRow("source not switched")
            << Result({"source", "all", "3"}, 4, TDeskOutcome::NoAnswer,
                      "the projector stayed on source 93")
            << "projector 4: source 3: no answer (the projector stayed on source 93)"
            << QByteArray("{\"command\":\"source\",\"projector\":4,\"reason\":\"the projector "
                          "stayed on source 93\",\"result\":\"no-answer\",\"source\":3}");
        QTest::newRow("a colour value stepped, read back")
            << WithReadBack(Result({"step", "1", "red-gain", "up"}, 1, TDeskOutcome::Done), 57)
            << "projector 1: step red-gain up: done, 57%"
            << QByteArray("{\"command\":\"step\",\"direction\":\"up\",\"percent\":57,"
                          "\"projector\":1,\"result\":\"done\",\"value\":\"red-gain\"}");
        QTest::newRow("a colour value at 0%")
            << WithReadBack(Result({"step", "all", "blue-cut-off", "down"}, 3, TDeskOutcome::Done),
                            0)
            << "projector 3: step blue-cut-off down: done, 0%"
            << QByteArray("{\"command\":\"step\",\"direction\":\"down\",\"percent\":0,"
                          "\"projector\":3,\"result\":\"done\",\"value\":\"blue-cut-off\"}");
        QTest::newRow("brightness stepped: nothing read back")
            << Result({"step", "2", "brightness", "down"}, 2, TDeskOutcome::Done)
            << "projector 2: step brightness down: done"
            << QByteArray("{\"command\":\"step\",\"direction\":\"down\",\"projector\":2,"
                          "\"result\":\"done\",\"value\":\"brightness\"}");
        QTest::newRow("a step refused, the value as it stands")
            << WithReadBack(Result({"step", "1", "green-gain", "up"}, 1, TDeskOutcome::Refused,
                                   "the projector answered NAK"),
                            40)
            << "projector 1: step green-gain up: refused (the projector answered NAK), 40%"
            << QByteArray("{\"command\":\"step\",\"direction\":\"up\",\"percent\":40,"
                          "\"projector\":1,\"reason\":\"the projector answered NAK\","
                          "\"result\":\"refused\",\"value\":\"green-gain\"}");
        const QList<std::pair<QString, int>> six{{"red-gain", 57},    {"red-cut-off", 50},
                                                 {"green-gain", 100}, {"green-cut-off", 0},
                                                 {"blue-gain", 8},    {"blue-cut-off", 79}};
        QTest::newRow("values, in the order read")
            << WithReadBack(Result({"values", "all"}, 2, TDeskOutcome::Done), std::nullopt, six)
            << "projector 2: values: done, red-gain 57%, red-cut-off 50%, green-gain 100%, "
               "green-cut-off 0%, blue-gain 8%, blue-cut-off 79%"
            << QByteArray("{\"command\":\"values\",\"projector\":2,\"result\":\"done\","
                          "\"values\":{\"blue-cut-off\":79,\"blue-gain\":8,\"green-cut-off\":0,"
                          "\"green-gain\":100,\"red-cut-off\":50,\"red-gain\":57}}");
        QTest::newRow("values, not all came")
            << WithReadBack(
                   Result({"values", "1"}, 1, TDeskOutcome::NoAnswer, "not every value came"),
                   std::nullopt, {{"red-gain", 57}, {"blue-cut-off", 79}})
            << "projector 1: values: no answer (not every value came), red-gain 57%, "
               "blue-cut-off 79%"
            << QByteArray("{\"command\":\"values\",\"projector\":1,\"reason\":\"not every "
                          "value came\",\"result\":\"no-answer\",\"values\":{\"blue-cut-off\":79,"
                          "\"red-gain\":57}}");
        QTest::newRow("values, none came")
            << Result({"values", "5"}, 5, TDeskOutcome::NotSent, "no port chosen")
            << "projector 5: values: not sent (no port chosen)"
            << QByteArray("{\"command\":\"values\",\"projector\":5,\"reason\":\"no port "
                          "chosen\",\"result\":\"not-sent\",\"values\":{}}");
        QTest::newRow("read-block")
            << Result({"read-block", "2", "93", "/tmp/b \"x\".txt"}, 2, TDeskOutcome::Done)
            << "projector 2: read-block source 93 to /tmp/b \"x\".txt: done"
            << QByteArray(
                   "{\"command\":\"read-block\",\"file\":\"/tmp/b \\\"x\\\".txt\",\"projector\":2,"
                   "\"result\":\"done\",\"source\":93}");
        QTest::newRow("write-block, file error")
            << Result({"write-block", "1", "3", "f.txt"}, 1, TDeskOutcome::FileError,
                      "f.txt: No such file or directory")
            << "projector 1: write-block source 3 from f.txt: file error (f.txt: No such file or "
               "directory)"
            << QByteArray(
                   "{\"command\":\"write-block\",\"file\":\"f.txt\",\"projector\":1,\"reason\":"
                   "\"f.txt: No such file or directory\",\"result\":\"file-error\",\"source\":3}");
        QTest::newRow("read-block stopped")
            << Result({"read-block", "1", "93", "f.txt"}, 1, TDeskOutcome::Stopped,
                      "asked to end (SIGINT)")
            << "projector 1: read-block source 93 to f.txt: stopped (asked to end (SIGINT))"
            << QByteArray("{\"command\":\"read-block\",\"file\":\"f.txt\",\"projector\":1,"
                          "\"reason\":\"asked to end (SIGINT)\",\"result\":\"stopped\","
                          "\"source\":93}");
    }
    void lines()
    {
        QFETCH(TDeskResult, result);
        QFETCH(QString, line);
        QFETCH(QByteArray, json);
        QCOMPARE(DeskResultLine(result), line);
        const QByteArray written = DeskResultJson(result);
        QCOMPARE(written, json);
        // One object on one line, whatever the texts hold.
        QVERIFY(!written.contains('\n'));
        QVERIFY(QJsonDocument::fromJson(written).isObject());
    }

    // Every run ends with one closing object of one form, a run that did not start included.
    void closing_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("json");
        using O = TDeskOutcome;
        const TCtlRequest key = ParseCtlRequest({"key", "all", "up"});
        const QList<TDeskResult> done{Result({"key", "all", "up"}, 1, O::Done),
                                     Result({"key", "all", "up"}, 2, O::Done)};
        QTest::newRow("a command finished")
            << DeskClosingJson(DeskCommandClosing(key, done, QString(), 0))
            << QByteArray("{\"command\":\"key\",\"outcome\":\"finished: 2 of 2 projectors "
                          "done\",\"result\":\"finished\",\"succeeded\":true}");
        const QList<TDeskResult> notAll{
            Result({"key", "all", "up"}, 1, O::Done),
            Result({"key", "all", "up"}, 2, O::NoAnswer, "no acknowledgement came (TIMEOUT)"),
            Result({"key", "all", "up"}, 3, O::Refused, "the projector answered NAK")};
        QTest::newRow("a command finished, not all done: the first failure")
            << DeskClosingJson(DeskCommandClosing(key, notAll, QString(), 1))
            << QByteArray("{\"command\":\"key\",\"outcome\":\"finished: 1 of 3 projectors "
                          "done\",\"reason\":\"projector 2: no acknowledgement came "
                          "(TIMEOUT)\",\"result\":\"finished\",\"succeeded\":false}");
        const QList<TDeskResult> stopped{
            Result({"key", "all", "up"}, 1, O::Done),
            Result({"key", "all", "up"}, 2, O::Stopped, "not addressed: asked to end (SIGINT)")};
        QTest::newRow("a command stopped")
            << DeskClosingJson(DeskCommandClosing(key, stopped, "asked to end (SIGINT)", 1))
            << QByteArray("{\"command\":\"key\",\"outcome\":\"stopped: asked to end (SIGINT); "
                          "1 of 2 projectors done\",\"reason\":\"asked to end (SIGINT)\","
                          "\"result\":\"stopped\",\"succeeded\":false}");
        TDeskClosing scan;
        scan.Command = TDeskCommand::Scan;
        scan.Result = "port-closed";
        scan.Outcome = "scan stopped: the port is not open.";
        scan.Reason = "PORT: cannot open /dev/ttyS0";
        scan.Fields = {{"answered", 0}};
        QTest::newRow("a run's own fields")
            << DeskClosingJson(scan)
            << QByteArray("{\"answered\":0,\"command\":\"scan\",\"outcome\":\"scan stopped: the "
                          "port is not open.\",\"reason\":\"PORT: cannot open /dev/ttyS0\","
                          "\"result\":\"port-closed\",\"succeeded\":false}");
        QTest::newRow("a run that did not start")
            << DeskFailureJson(ParseCtlRequest({"source", "all"}), "line-held",
                              "the line is held by quorvane (process 12)")
            << QByteArray("{\"command\":\"source\",\"outcome\":\"did not start\",\"reason\":"
                          "\"the line is held by quorvane (process 12)\",\"result\":\"line-held\","
                          "\"succeeded\":false}");
    }
    void closing()
    {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, json);
        QCOMPARE(written, json);
    }

    // The port unavailable (3) only while no frame had gone out: a script that starts the run
    // again then does nothing twice.
    void exitStatus_data()
    {
        QTest::addColumn<QList<TDeskOutcome>>("outcomes");
        QTest::addColumn<bool>("frameSent");
        QTest::addColumn<int>("status");
        using O = TDeskOutcome;
        QTest::newRow("all done") << QList<O>{O::Done, O::Done} << true << 0;
        QTest::newRow("one") << QList<O>{O::Done} << true << 0;
        QTest::newRow("nothing to do") << QList<O>{} << false << 1;
        QTest::newRow("one refused") << QList<O>{O::Done, O::Refused} << true << 1;
        QTest::newRow("one unclear") << QList<O>{O::Done, O::Unclear} << true << 1;
        QTest::newRow("none answers") << QList<O>{O::NoAnswer, O::NoAnswer} << true << 1;
        QTest::newRow("file error") << QList<O>{O::FileError} << false << 1;
        QTest::newRow("stopped") << QList<O>{O::Done, O::Stopped} << true << 1;
        QTest::newRow("port does not open") << QList<O>{O::NotSent, O::NotSent} << false << 3;
        QTest::newRow("port lost on the way")
            << QList<O>{O::Done, O::NotSent, O::NoAnswer} << true << 1;
        QTest::newRow("port lost after the first of two frames")
            << QList<O>{O::NotSent} << true << 1;
    }
    void exitStatus()
    {
        QFETCH(QList<TDeskOutcome>, outcomes);
        QFETCH(bool, frameSent);
        QFETCH(int, status);
        QList<TDeskResult> results;
        for (const TDeskOutcome outcome : outcomes)
            results.append(Result({"key", "all", "up"}, 1, outcome));
        QCOMPARE(DeskExitStatus(results, frameSent), status);
    }
};

QTEST_GUILESS_MAIN(TestDeskReport)
#include "test_deskreport.moc"
