// SIGTERM and SIGHUP, and for a console program SIGINT, as a request to end the program: it arrives
// as a signal on the event loop's thread, naming the signal, instead of ending the process, and
// the handling in force before comes back afterwards.

#include "TerminationRequest.h"

#include <csignal>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(TerminationRequest::Catching)

class TestTerminationRequest : public QObject
{
    Q_OBJECT

private slots:
    void aSignalBecomesARequest_data()
    {
        QTest::addColumn<TerminationRequest::Catching>("catching");
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("name");
        QTest::newRow("SIGTERM") << TerminationRequest::Catching::Termination << SIGTERM
                                 << "SIGTERM";
        QTest::newRow("SIGHUP") << TerminationRequest::Catching::Termination << SIGHUP << "SIGHUP";
        QTest::newRow("SIGTERM, console")
            << TerminationRequest::Catching::TerminationAndInterrupt << SIGTERM << "SIGTERM";
        QTest::newRow("SIGHUP, console")
            << TerminationRequest::Catching::TerminationAndInterrupt << SIGHUP << "SIGHUP";
        QTest::newRow("SIGINT, console")
            << TerminationRequest::Catching::TerminationAndInterrupt << SIGINT << "SIGINT";
    }
    void aSignalBecomesARequest()
    {
        QFETCH(TerminationRequest::Catching, catching);
        QFETCH(int, signalNumber);
        QFETCH(QString, name);
        TerminationRequest request(catching);
        QSignalSpy requested(&request, &TerminationRequest::Requested);
        QCOMPARE(std::raise(signalNumber), 0);
        // The handler only notes the signal; the request comes through the event loop.
        QCOMPARE(requested.size(), 0);
        QVERIFY(requested.wait(5000));
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.first().first().toString(), name);
    }

    // Each signal caught gets back the handling it had; SIGINT is left alone unless asked for.
    void previousHandlingComesBack_data()
    {
        QTest::addColumn<TerminationRequest::Catching>("catching");
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("caught");
        QTest::newRow("SIGTERM") << TerminationRequest::Catching::Termination << SIGTERM << true;
        QTest::newRow("SIGHUP") << TerminationRequest::Catching::Termination << SIGHUP << true;
        QTest::newRow("SIGINT, not asked for")
            << TerminationRequest::Catching::Termination << SIGINT << false;
        QTest::newRow("SIGTERM, console")
            << TerminationRequest::Catching::TerminationAndInterrupt << SIGTERM << true;
        QTest::newRow("SIGHUP, console")
            << TerminationRequest::Catching::TerminationAndInterrupt << SIGHUP << true;
        QTest::newRow("SIGINT, console")
            << TerminationRequest::Catching::TerminationAndInterrupt << SIGINT << true;
    }
    void previousHandlingComesBack()
    {
        QFETCH(TerminationRequest::Catching, catching);
        QFETCH(int, signalNumber);
        QFETCH(bool, caught);
        std::signal(signalNumber, SIG_IGN);
        {
            TerminationRequest request(catching);
            struct sigaction during {
            };
            sigaction(signalNumber, nullptr, &during);
            QCOMPARE(during.sa_handler != SIG_IGN, caught);
        }
        struct sigaction after {
        };
        sigaction(signalNumber, nullptr, &after);
        QVERIFY(after.sa_handler == SIG_IGN);
        std::signal(signalNumber, SIG_DFL);
    }
};

QTEST_GUILESS_MAIN(TestTerminationRequest)
#include "test_terminationrequest.moc"
