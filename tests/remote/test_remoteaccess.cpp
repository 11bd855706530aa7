#include <QtTest>

#include "RemoteAccess.h"

class TTestRemoteAccess : public QObject
{
    Q_OBJECT
private slots:
    void GivenCredentials_data();
    void GivenCredentials();
    void WrongCodesWaitLongerAndLonger();
    void NewSecretEndsSessions();
    void SessionsAreBounded();
    void EmptySecretLetsNobodyIn();
};

using TVerdict = TRemoteAccess::TVerdict;

void TTestRemoteAccess::GivenCredentials_data()
{
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<QByteArray>("cookies");
    QTest::addColumn<TVerdict>("verdict");
    QTest::newRow("the code") << QByteArray("Bearer k7m2p9qx") << QByteArray() << TVerdict::Granted;
    QTest::newRow("the code, scheme in lower case")
        << QByteArray("bearer k7m2p9qx") << QByteArray() << TVerdict::Granted;
    QTest::newRow("a longer code") << QByteArray("Bearer k7m2p9qxx") << QByteArray() << TVerdict::Wrong;
    QTest::newRow("a prefix of the code") << QByteArray("Bearer k7m2") << QByteArray() << TVerdict::Wrong;
    QTest::newRow("nothing") << QByteArray() << QByteArray() << TVerdict::Missing;
    QTest::newRow("another scheme") << QByteArray("Basic azdtMnA5cXg=") << QByteArray()
                                    << TVerdict::Missing;
    QTest::newRow("an unknown session")
        << QByteArray() << QByteArray("theme=dark; quorvane-session=abc") << TVerdict::SessionEnded;
    QTest::newRow("another cookie only") << QByteArray() << QByteArray("theme=dark")
                                         << TVerdict::Missing;
}

void TTestRemoteAccess::GivenCredentials()
{
    QFETCH(QByteArray, authorization);
    QFETCH(QByteArray, cookies);
    QFETCH(TVerdict, verdict);
    TRemoteAccess access({});
    access.SetSecret(QStringLiteral("k7m2p9qx"));
    QCOMPARE(access.CheckRequest(authorization, cookies, QStringLiteral("192.0.2.7")).Verdict, verdict);
    QCOMPARE(access.WrongCodes(), verdict == TVerdict::Wrong ? 1 : 0);
}

void TTestRemoteAccess::WrongCodesWaitLongerAndLonger()
{
    TRemoteLimits limits;
    limits.FirstWrongCodeDelayMs = 200;
    limits.LastWrongCodeDelayMs = 800;
    qint64 now = 1000;
    limits.Clock = [&now] { return now; };
    TRemoteAccess access(limits);
    access.SetSecret(QStringLiteral("k7m2p9qx"));
    const QString attacker = QStringLiteral("192.0.2.7");
    for (int tries = 1; tries <= 4; ++tries) {
        const auto wrong = access.CheckRequest("Bearer wrong", {}, attacker);
        QCOMPARE(wrong.Verdict, TVerdict::Wrong);
        QCOMPARE(wrong.Tries, tries);
        // While the address waits, not even the right code is checked; another address is.
        const auto waiting = access.CheckRequest("Bearer k7m2p9qx", {}, attacker);
        QCOMPARE(waiting.Verdict, TVerdict::Waiting);
        QCOMPARE(waiting.RetryAfterSeconds, 1);
        QCOMPARE(access.CheckRequest("Bearer k7m2p9qx", {}, QStringLiteral("192.0.2.8")).Verdict,
                 TVerdict::Granted);
        // 200, 400, 800, 800 ms.
        const int delay = qMin(200 << (tries - 1), 800);
        now += delay - 1;
        QCOMPARE(access.CheckRequest("Bearer k7m2p9qx", {}, attacker).Verdict, TVerdict::Waiting);
        now += 1;
    }
    QCOMPARE(access.CheckRequest("Bearer k7m2p9qx", {}, attacker).Verdict, TVerdict::Granted);
    QCOMPARE(access.WrongCodes(), 4);
}

void TTestRemoteAccess::NewSecretEndsSessions()
{
    TRemoteAccess access({});
    access.SetSecret(QStringLiteral("k7m2p9qx"));
    QByteArray session;
    QCOMPARE(access.CheckCode(QStringLiteral("k7m2p9qx"), QStringLiteral("192.0.2.7"), &session).Verdict,
             TVerdict::Granted);
    const QByteArray cookies = "quorvane-session=" + session;
    QCOMPARE(access.CheckRequest({}, cookies, QStringLiteral("192.0.2.7")).Kind, QStringLiteral("page"));
    access.SetSecret(QStringLiteral("n3w5ecrt"));
    QCOMPARE(access.CheckRequest({}, cookies, QStringLiteral("192.0.2.7")).Verdict,
             TVerdict::SessionEnded);
}

// A client that opens session after session: the oldest ends once the bound is reached, so
// that the sessions kept stay bounded.
void TTestRemoteAccess::SessionsAreBounded()
{
    TRemoteLimits limits;
    limits.Sessions = 3;
    TRemoteAccess access(limits);
    access.SetSecret(QStringLiteral("k7m2p9qx"));
    QList<QByteArray> cookies;
    for (int i = 0; i < 4; ++i) {
        QByteArray session;
        QCOMPARE(access.CheckCode(QStringLiteral("k7m2p9qx"), QStringLiteral("192.0.2.7"), &session)
                     .Verdict,
                 TVerdict::Granted);
        cookies.append("quorvane-session=" + session);
    }
    QCOMPARE(access.CheckRequest({}, cookies.first(), QStringLiteral("192.0.2.7")).Verdict,
             TVerdict::SessionEnded);
    for (int i = 1; i < 4; ++i)
        QCOMPARE(access.CheckRequest({}, cookies[i], QStringLiteral("192.0.2.7")).Verdict,
                 TVerdict::Granted);
}

void TTestRemoteAccess::EmptySecretLetsNobodyIn()
{
    TRemoteAccess access({});
    access.SetSecret({});
    QCOMPARE(access.CheckRequest("Bearer ", {}, QStringLiteral("192.0.2.7")).Verdict, TVerdict::Missing);
    QCOMPARE(access.CheckRequest("Bearer x", {}, QStringLiteral("192.0.2.7")).Verdict, TVerdict::Wrong);
}

QTEST_GUILESS_MAIN(TTestRemoteAccess)
#include "test_remoteaccess.moc"
