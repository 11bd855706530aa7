// The remote page in a real browser (headless chromium through chromedriver, on a phone's and a
// tablet's touch screen) against the real server, with a desk that answers as the owner's does:
// the code entry, presses and their results per projector, held buttons, block sets with their
// progress, a dropped connection, a new code, and each view's pictures on both screens.

#include "AnsweringDesk.h"
#include "PrivateNetwork.h"
#include "Relay.h"
#include "RemoteServer.h"
#include "RemotePageBrowser.h"

#include <QColor>
#include <QDir>
#include <QCoreApplication>
#include <QJsonArray>
#include <QTest>

Q_DECLARE_METATYPE(QSet<int>)

namespace
{

const QString Code = QStringLiteral("k7m2p9qx");
const QSize Phone(390, 844);
const QSize Tablet(1024, 600);
constexpr int PageMs = TRemotePageBrowser::PageMs;
// Held buttons: the first repeat after this, then one every RepeatMs.
constexpr int FirstRepeatMs = 500;
constexpr int RepeatMs = 100;

// The night's limits: no channel but red above this, no colour brighter than this luminance.
constexpr int NightGreenBlueLimit = 48;
constexpr double NightLuminanceLimit = 0.10;

double Luminance(QRgb pixel)
{
    const auto linear = [](int channel) {
        const double value = channel / 255.0;
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(pixel)) + 0.7152 * linear(qGreen(pixel)) +
           0.0722 * linear(qBlue(pixel));
}

// The pixels of a picture beyond the night's limits, as "x,y rgb(...)" of the first few.
QStringList BeyondNight(const QImage& picture)
{
    QStringList beyond;
    int count = 0;
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            if (qGreen(pixel) <= NightGreenBlueLimit && qBlue(pixel) <= NightGreenBlueLimit &&
                Luminance(pixel) <= NightLuminanceLimit)
                continue;
            if (++count <= 5)
                beyond << QStringLiteral("%1,%2 rgb(%3,%4,%5)")
                              .arg(x).arg(y).arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
        }
    }
    if (count > 5)
        beyond << QStringLiteral("and %1 more").arg(count - 5);
    return beyond;
}

// What the page's layout does wrong: a visible button under 48 px either way, a button whose
// caption does not fit, two buttons on top of each other, a page wider than the screen.
const QString LayoutFaults = QStringLiteral(R"(
    const faults = [];
    const shown = [...document.querySelectorAll("button, input")].filter(
        (e) => e.getClientRects().length > 0);
    const name = (e) => (e.getAttribute("aria-label") || e.textContent).trim();
    const boxes = shown.map((e) => [e, e.getBoundingClientRect()]);
    for (const [e, box] of boxes) {
        if (box.width < 48 || box.height < 48)
            faults.push(`${name(e)}: ${box.width}x${box.height}`);
        if (e.scrollWidth > e.clientWidth + 1 || e.scrollHeight > e.clientHeight + 1)
            faults.push(`${name(e)}: caption cut`);
    }
    // The bar at the top stays on the screen while the rest scrolls under it.
    const bar = (e) => e.closest("#top") !== null;
    for (let i = 0; i < boxes.length; ++i)
        for (let j = i + 1; j < boxes.length; ++j) {
            if (bar(boxes[i][0]) !== bar(boxes[j][0]))
                continue;
            const [a, b] = [boxes[i][1], boxes[j][1]];
            if (a.left < b.right - 1 && b.left < a.right - 1 && a.top < b.bottom - 1 &&
                b.top < a.bottom - 1)
                faults.push(`${name(boxes[i][0])} over ${name(boxes[j][0])}`);
        }
    if (document.documentElement.scrollWidth > window.innerWidth)
        faults.push(`page ${document.documentElement.scrollWidth} px wide`);
    return faults;
)");

} // namespace

class TestRemotePage : public QObject
{
    Q_OBJECT

public:
    explicit TestRemotePage(bool ownNetwork) : OwnNetwork(ownNetwork) {}

private:
    bool OwnNetwork;
    TAnsweringDesk Desk;
    std::unique_ptr<TRemoteServer> Server;
    std::unique_ptr<TRelay> Relay;
    TRemotePageBrowser Page;
    TWebDriver& Browser = Page.Browser;
    QSize Screen;

    QString PageAddress() const { return QStringLiteral("http://127.0.0.1:%1/").arg(Relay->Port); }

    // A browser on screen showing the page's code entry or its remote.
    bool OpenPage(const QSize& screen)
    {
        if (screen != Screen && !Browser.Start(screen, true))
            return false;
        Screen = screen;
        return Page.OpenPage(PageAddress());
    }
    bool OpenRemote(const QSize& screen, const QString& projector = QStringLiteral("1"))
    {
        if (screen != Screen && !Browser.Start(screen, true))
            return false;
        Screen = screen;
        return Page.OpenRemote(PageAddress(), Code, projector);
    }
private slots:
    void initTestCase()
    {
        if (!OwnNetwork)
            qInfo("no network of the test's own: the browser runs on the system's network");
        QString why;
        Server = std::make_unique<TRemoteServerFace>(Desk);
        QVERIFY2(Server->Listen({QStringLiteral("127.0.0.1"), 0, Code}, &why), qPrintable(why));
        Relay = std::make_unique<TRelay>(QUrl(Server->PageAddress()).port());
        QVERIFY(Relay->Port);
        QVERIFY2(Browser.Start(Phone, true), qPrintable(Browser.Error));
        Screen = Phone;
    }

    void init()
    {
        Desk.Requests.clear();
        Desk.Silent.clear();
        Desk.Stuck = false;
    }

    void cleanup()
    {
        Desk.Release();
        Relay->Restore();
    }

    // A wrong code is refused and counted, the right one opens the remote for the range.
    void codeEntry()
    {
        QVERIFY2(OpenPage(Phone), qPrintable(Browser.Error));
        if (Page.Shown("#remote")) {
            Server->NewSecret(Code);
            QVERIFY(QTest::qWaitFor([this] { return Page.Shown("#code"); }, PageMs));
        }
        QVERIFY(!Page.Shown("#remote"));
        const int wrongBefore = Server->WrongSecrets();
        QVERIFY2(Page.EnterCode(QStringLiteral("wrong123")), qPrintable(Browser.Error));
        QCOMPARE(Page.Text("#code-said").toString(), QStringLiteral("This code is not valid."));
        QCOMPARE(Server->WrongSecrets(), wrongBefore + 1);
        QVERIFY(!Page.Shown("#remote"));
        // The code entry at night, its field in hand: nothing but dim red.
        QVERIFY2(Page.Touch("[data-view=night]"), qPrintable(Browser.Error));
        QVERIFY2(Page.Touch("#code"), qPrintable(Browser.Error));
        const QStringList beyond = BeyondNight(Browser.Screenshot());
        QVERIFY2(beyond.isEmpty(), qPrintable(beyond.join(", ")));

        QVERIFY(Page.EnterCode(Code));
        QTRY_VERIFY_WITH_TIMEOUT(Page.Shown("#remote"), PageMs);
        QTRY_COMPARE_WITH_TIMEOUT(Page.Text("#connection").toString(), QStringLiteral("Connected"), PageMs);
        QCOMPARE(Page.Run("return [...document.querySelectorAll('#projector-choice button')]"
                     "  .map((b) => b.textContent);"),
                 QJsonValue(QJsonArray{"1", "2", "3", "4", "All"}));
        QCOMPARE(Page.Text("#line").toString(), QStringLiteral("/dev/ttyUSB0"));
        QVERIFY(Desk.Requests.isEmpty());
    }

    // A touch sends one request for the chosen projector, and its results show as they come.
    void presses_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("projector");
        QTest::addColumn<QSet<int>>("silent");
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("label");     // an element that shows what came back
        QTest::addColumn<QString>("labelText");
        QTest::newRow("enter for projector 1")
            << "[data-key=enter]" << "1" << QSet<int>()
            << QJsonObject{{"command", "key"}, {"projector", 1}, {"key", "enter"}}
            << "key enter → projector 1 — 1: done" << "" << "";
        QTest::newRow("a digit")
            << "[data-key=\"7\"]" << "2" << QSet<int>()
            << QJsonObject{{"command", "key"}, {"projector", 2}, {"key", "7"}}
            << "key 7 → projector 2 — 2: done" << "" << "";
        QTest::newRow("beam off for all, one projector silent")
            << "[data-command=beam][data-state=off]" << "all" << QSet<int>{3}
            << QJsonObject{{"command", "beam"}, {"projector", "all"}, {"state", "off"}}
            << "beam off → all — 1: done, 2: done, 3: no answer, 4: done — finished: 3 of 4 "
               "projectors done"
            << "" << "";
        QTest::newRow("text on")
            << "[data-command=text][data-state=on]" << "4" << QSet<int>()
            << QJsonObject{{"command", "text"}, {"projector", 4}, {"state", "on"}}
            << "text on → projector 4 — 4: done" << "" << "";
        QTest::newRow("source 93 selected")
            << "[data-source=\"93\"]" << "2" << QSet<int>()
            << QJsonObject{{"command", "source"}, {"projector", 2}, {"source", 93}}
            << "select source 93 → projector 2 — 2: done source 93" << "#sources"
            << "2: source 93";
        QTest::newRow("source 93 selected on a silent projector: not shown as its source")
            << "[data-source=\"93\"]" << "3" << QSet<int>{3}
            << QJsonObject{{"command", "source"}, {"projector", 3}, {"source", 93}}
            << "select source 93 → projector 3 — 3: no answer — finished: 0 of 1 projectors done"
            << "#sources" << "3: no answer";
        QTest::newRow("every projector's source read")
            << "#source .wide" << "2" << QSet<int>{1}
            << QJsonObject{{"command", "source"}, {"projector", "all"}}
            << "read source → all — 1: no answer, 2: done source 93, 3: done source 3, 4: done "
               "source 3 — finished: 3 of 4 projectors done"
            << "#sources" << "1: no answer2: source 933: source 34: source 3";
        QTest::newRow("a colour value's step and its read-back")
            << "[data-value=blue-gain][data-direction=up]" << "3" << QSet<int>()
            << QJsonObject{{"command", "step"}, {"projector", 3}, {"value", "blue-gain"},
                           {"direction", "up"}}
            << "blue gain up → projector 3 — 3: done 51 %" << "#percent-blue-gain" << "51 %";
        QTest::newRow("values read")
            << "#colours .wide" << "4" << QSet<int>()
            << QJsonObject{{"command", "values"}, {"projector", 4}}
            << "read values → projector 4 — 4: done" << "#percent-red-cut-off" << "50 %";
        QTest::newRow("values of a silent projector")
            << "#colours .wide" << "1" << QSet<int>{1}
            << QJsonObject{{"command", "values"}, {"projector", 1}}
            << "read values → projector 1 — 1: no answer — finished: 0 of 1 projectors done"
            << "#percent-green-gain" << "---";
        QTest::newRow("values of a silent projector: read from nobody")
            << "#colours .wide" << "1" << QSet<int>{1}
            << QJsonObject{{"command", "values"}, {"projector", 1}}
            << "read values → projector 1 — 1: no answer — finished: 0 of 1 projectors done"
            << "#values-of" << "";
    }
    void presses()
    {
        QFETCH(QString, button);
        QFETCH(QString, projector);
        QFETCH(QSet<int>, silent);
        QFETCH(QJsonObject, request);
        QFETCH(QString, latest);
        QFETCH(QString, label);
        QFETCH(QString, labelText);
        Desk.Silent = silent;
        QVERIFY2(OpenRemote(Phone, projector), qPrintable(Browser.Error));
        QVERIFY2(Page.Touch(button), qPrintable(Browser.Error));
        QVERIFY(Page.Settled());
        QCOMPARE(Desk.Requests, QList<QJsonObject>{request});
        QCOMPARE(Page.Latest(), latest);
        if (!label.isEmpty())
            QCOMPARE(Page.Text(label).toString(), labelText);
    }

    // A held step or arrow repeats as the window's buttons do, never faster than the presses
    // finish, and stops when the finger lifts.
    void holding_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<bool>("stuck");
        QTest::addColumn<int>("slideOffMs"); // the finger slides off the button then
        QTest::addColumn<int>("fewest");
        QTest::addColumn<int>("most");
        const QString brightnessUp = "[data-value=brightness][data-direction=up]";
        // Presses at 500 ms, then at 600, 700 ... ms.
        const auto repeats = [](int ms) { return 1 + (ms - FirstRepeatMs) / RepeatMs; };
        QTest::newRow("a short touch presses once") << brightnessUp << 200 << false << -1 << 1 << 1;
        QTest::newRow("brightness held for a second")
            << brightnessUp << 1000 << false << -1 << repeats(1000) - 2 << repeats(1000);
        QTest::newRow("an arrow held for a second")
            << "[data-key=up]" << 1000 << false << -1 << repeats(1000) - 2 << repeats(1000);
        QTest::newRow("no repeat while the press before has no answer")
            << brightnessUp << 1000 << true << -1 << 1 << 1;
        QTest::newRow("a finger that slides off stops the repeats")
            << "[data-value=red-gain][data-direction=down]" << 1500 << false << 750
            << repeats(750) - 1 << repeats(750);
        QTest::newRow("a short touch that slides off presses nothing")
            << brightnessUp << 400 << false << 200 << 0 << 0;
    }
    void holding()
    {
        QFETCH(QString, button);
        QFETCH(int, holdMs);
        QFETCH(bool, stuck);
        QFETCH(int, slideOffMs);
        QFETCH(int, fewest);
        QFETCH(int, most);
        QVERIFY2(OpenRemote(Phone), qPrintable(Browser.Error));
        Desk.Stuck = stuck;
        QVERIFY2(Page.Hold(button, holdMs, slideOffMs), qPrintable(Browser.Error));
        // A short touch presses as the finger lifts.
        QTRY_VERIFY_WITH_TIMEOUT(Desk.Requests.size() >= fewest, PageMs);
        Desk.Release();
        if (fewest > 0)
            QVERIFY(Page.Settled());
        const int presses = int(Desk.Requests.size());
        QVERIFY2(presses >= fewest && presses <= most, qPrintable(QString::number(presses)));
        // Nothing more comes once the finger has lifted: a press after it is the next one.
        QVERIFY2(Page.Touch("[data-key=exit]"), qPrintable(Browser.Error));
        QVERIFY(Page.Settled());
        QCOMPARE(Desk.Requests.size(), presses + 1);
        QCOMPARE(Desk.Requests.last().value("key").toString(), QStringLiteral("exit"));
        if (presses > 1)
            QVERIFY(Page.Text("#presses").toString().contains(QStringLiteral("×%1").arg(presses)));
    }

    // A block set's fast setup asks for a second touch, a compare starts at once; both show
    // their progress and results, and the page stops them.
    void blockSets_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("set");
        QTest::addColumn<int>("touches");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("fast setup") << "fast-setup" << "3.1" << 2 << false
                                    << "finished: 4 of 4 projectors done";
        QTest::newRow("compare") << "compare" << "2.32" << 1 << false
                                 << "finished: 4 of 4 projectors done";
        QTest::newRow("fast setup stopped") << "fast-setup" << "2.32" << 2 << true << "stopped";
    }
    void blockSets()
    {
        QFETCH(QString, command);
        QFETCH(QString, set);
        QFETCH(int, touches);
        QFETCH(bool, stop);
        QFETCH(QString, outcome);
        QVERIFY2(OpenRemote(Phone), qPrintable(Browser.Error));
        const int row = Desk.Sets.indexOf(set) + 1;
        const QString button = QStringLiteral("#sets .row:nth-child(%1) button:nth-of-type(%2)")
                                   .arg(row)
                                   .arg(command == "compare" ? 2 : 1);
        for (int touch = 1; touch < touches; ++touch) {
            QVERIFY2(Page.Touch(button), qPrintable(Browser.Error));
            QCOMPARE(Page.Text(button).toString(), QStringLiteral("Touch again"));
        }
        QVERIFY(Desk.Requests.isEmpty());
        Desk.JobSteps = stop ? 100 : 3;
        QVERIFY2(Page.Touch(button), qPrintable(Browser.Error));
        QTRY_COMPARE_WITH_TIMEOUT(Desk.Requests.size(), 1, PageMs);
        QCOMPARE(Desk.Requests.first(), (QJsonObject{{"command", command}, {"set", set}}));
        QTRY_VERIFY_WITH_TIMEOUT(Page.Text("#job-progress").toString().startsWith("projector"), PageMs);
        QVERIFY(Page.Text("#running").toString().contains(set));
        if (stop)
            QVERIFY2(Page.Touch("#job-stop"), qPrintable(Browser.Error));
        QTRY_VERIFY_WITH_TIMEOUT(!Page.Shown("#job"), PageMs);
        QVERIFY(Page.Latest().endsWith(outcome));
        QCOMPARE(Desk.Stopped.isEmpty(), !stop);
        Desk.Stopped.clear();
    }

    // A dropped connection: the page says so and reconnects by itself, the press under way is
    // said lost and not sent again, and a held button stops.
    void droppedConnection_data()
    {
        QTest::addColumn<bool>("holding");
        QTest::newRow("a press under way") << false;
        QTest::newRow("a button held") << true;
    }
    void droppedConnection()
    {
        QFETCH(bool, holding);
        QVERIFY2(OpenRemote(Phone), qPrintable(Browser.Error));
        int sentBeforeDrop = -1;
        if (holding) {
            QTimer::singleShot(FirstRepeatMs + 3 * RepeatMs, this, [this, &sentBeforeDrop] {
                sentBeforeDrop = int(Desk.Requests.size());
                Relay->Drop();
            });
            QVERIFY(Page.Hold("[data-value=contrast][data-direction=down]", 1500));
            QVERIFY(sentBeforeDrop > 0);
            QCOMPARE(Desk.Requests.size(), sentBeforeDrop);
        } else {
            Desk.Stuck = true;
            QVERIFY2(Page.Touch("[data-key=enter]"), qPrintable(Browser.Error));
            QTRY_COMPARE_WITH_TIMEOUT(Desk.Requests.size(), 1, PageMs);
            Relay->Drop();
            QTRY_VERIFY_WITH_TIMEOUT(
                Page.Latest().endsWith("Connection lost before the result came; not sent again"), PageMs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(Page.Text("#connection").toString().contains("reconnecting"), PageMs);
        QVERIFY(Relay->Restore());
        QTRY_COMPARE_WITH_TIMEOUT(Page.Text("#connection").toString(), QStringLiteral("Connected"),
                                  3 * PageMs);
        Desk.Release();
        const qsizetype sent = Desk.Requests.size();
        QVERIFY2(Page.Touch("[data-key=exit]"), qPrintable(Browser.Error));
        QVERIFY(Page.Settled());
        QCOMPARE(Desk.Requests.size(), sent + 1);
        QCOMPARE(Page.Latest(), QStringLiteral("key exit → projector 1 — 1: done"));
    }

    // A new code ends the page's session: the page asks for the code again.
    void newCode()
    {
        QVERIFY2(OpenRemote(Phone), qPrintable(Browser.Error));
        const QString other = QStringLiteral("z9y8x7w6");
        Server->NewSecret(other);
        QTRY_VERIFY_WITH_TIMEOUT(Page.Shown("#code"), 3 * PageMs);
        QVERIFY(!Page.Shown("#remote"));
        QVERIFY(Page.EnterCode(other));
        QTRY_COMPARE_WITH_TIMEOUT(Page.Text("#connection").toString(), QStringLiteral("Connected"), PageMs);
        Server->NewSecret(Code);
        QTRY_VERIFY_WITH_TIMEOUT(Page.Shown("#code"), 3 * PageMs);
    }

    // Each view on a phone and on a tablet: kept over a reload, every button a finger's size,
    // nothing cut or on top of another, and at night nothing but dim red; the pictures are kept
    // in the build tree.
    void views_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("view");
        for (const auto& [screen, name] : {std::pair{Phone, "phone"}, std::pair{Tablet, "tablet"}})
            for (const char* view : {"night", "dark", "normal"})
                QTest::addRow("%s %s", name, view) << screen << QString::fromLatin1(view);
    }
    void views()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, view);
        QVERIFY2(OpenRemote(screen, "all"), qPrintable(Browser.Error));
        QVERIFY2(Page.Touch(QStringLiteral("[data-view=%1]").arg(view)), qPrintable(Browser.Error));
        QVERIFY(Browser.Go(PageAddress()));
        QTRY_COMPARE_WITH_TIMEOUT(Page.Text("#connection").toString(), QStringLiteral("Connected"), PageMs);
        QCOMPARE(Page.Run("return document.documentElement.className;").toString(), view);
        QCOMPARE(Page.Run("return window.innerWidth;").toInt(), screen.width());
        // Results to show: a projector that does not answer among those that do, read values.
        Desk.Silent = {2};
        QVERIFY2(Page.Touch("#projector-choice [data-projector=all]"), qPrintable(Browser.Error));
        QVERIFY2(Page.Touch("[data-key=adjust]"), qPrintable(Browser.Error));
        QVERIFY(Page.Settled());
        QVERIFY2(Page.Touch("#projector-choice [data-projector=\"1\"]"), qPrintable(Browser.Error));
        QVERIFY2(Page.Touch("#colours .wide"), qPrintable(Browser.Error));
        QVERIFY(Page.Settled());
        const QJsonArray faults = Page.Run(LayoutFaults).toArray();
        QVERIFY2(faults.isEmpty(), QJsonDocument(faults).toJson(QJsonDocument::Compact).constData());
        // The whole page as one sheet: its bars at its top and foot, not where the screen was.
        Page.Run("for (const bar of document.querySelectorAll('#top, #latest'))"
            "    bar.style.position = 'static';");
        const QImage shot = Browser.Screenshot();
        QVERIFY2(!shot.isNull(), qPrintable(Browser.Error));
        QCOMPARE(shot.width(), screen.width());
        const QString name = QStringLiteral("remote-%1-%2.png")
                                 .arg(screen == Phone ? "phone" : "tablet", view);
        QVERIFY(shot.save(QDir::current().filePath(name)));
        if (view == "night") {
            const QStringList beyond = BeyondNight(shot);
            QVERIFY2(beyond.isEmpty(), qPrintable(beyond.join(", ")));
        }
    }
};

int main(int argc, char* argv[])
{
    // Before the first thread starts: the browser then reaches nothing but the loopback network.
    const bool ownNetwork = PrivateNetwork::Enter();
    QCoreApplication application(argc, argv);
    TestRemotePage test(ownNetwork);
    return QTest::qExec(&test, argc, argv);
}

#include "test_remotepage.moc"
