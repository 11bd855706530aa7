// The remote page in a real browser (headless chromium on a phone's touch screen) against
// `quorvanectl serve` on the simulator's line: the access code entered, Enter pressed for
// projector 1, brightness held up for a second, and what the page and the projector got.

#include "OwnerLine.h"
#include "PrivateNetwork.h"
#include "RemotePageBrowser.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTest>

namespace
{

const QByteArray AccessCode = "m4p7r2tx";

// A port of loopback that is free now.
quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

class TestE2eRemotePage : public QObject, public OwnerLine
{
    Q_OBJECT

public:
    explicit TestE2eRemotePage(bool ownNetwork) : OwnNetwork(ownNetwork) {}

private:
    bool OwnNetwork;
    TRunningCtl serve;
    QString page;
    TRemotePageBrowser browser;

private slots:
    void initTestCase()
    {
        if (!OwnNetwork)
            qInfo("no network of the test's own: the browser runs on the system's network");
        StartLine();
        WriteSettings(1, 1, 3, setDir.path());
        QFile code(work.filePath("code"));
        QVERIFY(code.open(QIODevice::WriteOnly));
        QVERIFY(code.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(code.write(AccessCode + '\n') == AccessCode.size() + 1);
        code.close();
        const quint16 port = FreePort();
        page = QStringLiteral("http://127.0.0.1:%1/").arg(port);
        QString failure;
        QVERIFY2(StartServe(serve,
                            {"--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--code-file",
                             work.filePath("code")},
                            failure),
                 qPrintable(failure));
        QVERIFY2(browser.Browser.Start(QSize(390, 844), true), qPrintable(browser.Browser.Error));
        Frames();
        simLog.clear();
    }

    void cleanupTestCase()
    {
        QCOMPARE(EndServe(serve).status, 0);
        QVERIFY(sim.Stop());
    }

    void enterAndBrightnessFromAPhone()
    {
        QVERIFY2(browser.OpenRemote(page, AccessCode, "1"), qPrintable(browser.Browser.Error));
        QVERIFY(browser.Touch("[data-key=enter]"));
        QVERIFY(browser.Settled());
        QCOMPARE(browser.Latest(), QStringLiteral("key enter → projector 1 — 1: done"));
        CheckFrames({"1:07:00 00 00 00"});

        QVERIFY2(browser.Hold("[data-value=brightness][data-direction=up]", 1000),
                 qPrintable(browser.Browser.Error));
        QVERIFY(browser.Settled());
        // Presses at 500 ms, 600 ... each only once the one before has had its answer: it
        // repeats, more than once, and never more often than its interval.
        const QStringList frames = Frames();
        QVERIFY2(frames.size() >= 3 && frames.size() <= 6, qPrintable(frames.join(", ")));
        QCOMPARE(frames, QStringList(frames.size(), "1:2A:00 00 00 00"));
        const QString expected = frames.size() > 1
                                     ? QStringLiteral("brightness up → projector 1 ×%1 — 1: done")
                                           .arg(frames.size())
                                     : QStringLiteral("brightness up → projector 1 — 1: done");
        QCOMPARE(browser.Latest(), expected);
    }
};

int main(int argc, char* argv[])
{
    // Before the first thread starts: the browser then reaches nothing but the loopback network.
    const bool ownNetwork = PrivateNetwork::Enter();
    QCoreApplication application(argc, argv);
    TestE2eRemotePage test(ownNetwork);
    return QTest::qExec(&test, argc, argv);
}

#include "test_e2e_remotepage.moc"
