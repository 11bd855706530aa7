// SIGTERM as a request to end the program: it arrives as a signal on the event loop's thread
// instead of ending the process, and the handling in force before comes back afterwards.

#include "TerminationRequest.h"

#include <csignal>
#include <QSignalSpy>
#include <QTest>

class TestTerminationRequest : public QObject
{
    Q_OBJECT

private slots:
    void sigtermBecomesARequest()
    {
        TerminationRequest request;
        QSignalSpy requested(&request, &TerminationRequest::Requested);
        QCOMPARE(std::raise(SIGTERM), 0);
        // The handler only notes the signal; the request comes through the event loop.
        QCOMPARE(requested.size(), 0);
        QVERIFY(requested.wait(5000));
        QCOMPARE(requested.size(), 1);
    }

    void previousHandlingComesBack()
    {
        std::signal(SIGTERM, SIG_IGN);
        {
            TerminationRequest request;
            struct sigaction during {
            };
            sigaction(SIGTERM, nullptr, &during);
            QVERIFY(during.sa_handler != SIG_IGN);
        }
        struct sigaction after {
        };
        sigaction(SIGTERM, nullptr, &after);
        QVERIFY(after.sa_handler == SIG_IGN);
        std::signal(SIGTERM, SIG_DFL);
    }
};

QTEST_GUILESS_MAIN(TestTerminationRequest)
#include "test_terminationrequest.moc"
