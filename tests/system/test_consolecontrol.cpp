// The console's events as a request to end a console program on Windows: the handler, which the
// system calls on a thread of its own, hands each event to the event loop as the Requested
// signal, naming it; after a closed console, a log-off or a shutdown it holds the program until
// the run has stopped in order. A window program, or one that catches nothing, is left to the
// system's own handling. (Wine delivers no console event to a program without a console of its
// own, so the test calls the handler as the system would.)

#include "ConsoleControl.h"
#include "TerminationRequest.h"

#include <atomic>
#include <memory>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <thread>

namespace
{

// A handler's call on a thread of its own, as the system makes it; Result is -1 until it returns.
class TSystemCall
{
public:
    explicit TSystemCall(DWORD controlType)
        : Thread([this, controlType] { Result = OnConsoleControl(controlType); })
    {
    }
    ~TSystemCall() { Thread.join(); }
    TSystemCall(const TSystemCall&) = delete;
    TSystemCall& operator=(const TSystemCall&) = delete;

    std::atomic<int> Result{-1};

private:
    std::thread Thread;
};

} // namespace

class TestConsoleControl : public QObject
{
    Q_OBJECT

private slots:
    void anEventBecomesARequest_data()
    {
        QTest::addColumn<DWORD>("controlType");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("heldUntilStopped");
        QTest::newRow("Ctrl-C") << DWORD(CTRL_C_EVENT) << "Ctrl-C" << false;
        QTest::newRow("Ctrl-Break") << DWORD(CTRL_BREAK_EVENT) << "Ctrl-Break" << false;
        QTest::newRow("console closed") << DWORD(CTRL_CLOSE_EVENT) << "console closed" << true;
        QTest::newRow("log-off") << DWORD(CTRL_LOGOFF_EVENT) << "log-off" << true;
        QTest::newRow("shutdown") << DWORD(CTRL_SHUTDOWN_EVENT) << "shutdown" << true;
    }
    void anEventBecomesARequest()
    {
        QFETCH(DWORD, controlType);
        QFETCH(QString, name);
        QFETCH(bool, heldUntilStopped);
        auto request = std::make_unique<TerminationRequest>(
            TerminationRequest::Catching::TerminationAndInterrupt);
        QSignalSpy requested(request.get(), &TerminationRequest::Requested);
        TSystemCall call(controlType);
        // The handler only passes the event on; the request comes through the event loop.
        QVERIFY(requested.wait(5000));
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.first().first().toString(), name);
        if (heldUntilStopped) {
            QCOMPARE(call.Result.load(), -1);
            // The run has stopped in order: the program may end now, long before the bound.
            QElapsedTimer stopped;
            stopped.start();
            request.reset();
            QTRY_COMPARE_WITH_TIMEOUT(call.Result.load(), TRUE, 2000);
            QVERIFY(stopped.elapsed() < qint64(ConsoleClosingBoundMs) / 2);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(call.Result.load(), TRUE, 2000);
        }
    }

    // Each event a request as it comes: a second Ctrl-C is one more, for the program to end at
    // once.
    void aSecondEventIsASecondRequest()
    {
        TerminationRequest request(TerminationRequest::Catching::TerminationAndInterrupt);
        QSignalSpy requested(&request, &TerminationRequest::Requested);
        for (int i = 0; i < 2; ++i) {
            TSystemCall call(CTRL_C_EVENT);
            QTRY_COMPARE_WITH_TIMEOUT(call.Result.load(), TRUE, 2000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(requested.size(), 2, 5000);
    }

    void eventsThatNoOneCatchesAreTheSystems_data()
    {
        QTest::addColumn<bool>("windowProgram");
        QTest::addColumn<DWORD>("controlType");
        QTest::newRow("no object, Ctrl-C") << false << DWORD(CTRL_C_EVENT);
        QTest::newRow("no object, console closed") << false << DWORD(CTRL_CLOSE_EVENT);
        QTest::newRow("window program, Ctrl-C") << true << DWORD(CTRL_C_EVENT);
        QTest::newRow("window program, log-off") << true << DWORD(CTRL_LOGOFF_EVENT);
    }
    void eventsThatNoOneCatchesAreTheSystems()
    {
        QFETCH(bool, windowProgram);
        QFETCH(DWORD, controlType);
        std::unique_ptr<TerminationRequest> request;
        if (windowProgram)
            request =
                std::make_unique<TerminationRequest>(TerminationRequest::Catching::Termination);
        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(OnConsoleControl(controlType), FALSE);
        QVERIFY(elapsed.elapsed() < qint64(ConsoleClosingBoundMs) / 2);
    }
};

QTEST_GUILESS_MAIN(TestConsoleControl)
#include "test_consolecontrol.moc"
