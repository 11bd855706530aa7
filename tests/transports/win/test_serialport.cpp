// The Windows serial port: its words for a port that does not open, an opening that goes on in the
// background, and, on a loopback line, bytes both ways, writes that queue behind one another and a
// device that goes away. The loopback line is quorvane-loopback's (tests/support/loopback), whose
// device the variable QUORVANE_LOOPBACK_LINE names (tools/check-windows.sh starts it); the cases
// that need it are skipped without it.

#include "SerialCommPortDriver.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

#include <windows.h>

namespace
{

constexpr int WaitMs = 5000;
const QByteArray HangUp("\x18HANG UP\x18");

QByteArray Concatenated(const QSignalSpy& chunks)
{
    QByteArray bytes;
    for (const QList<QVariant>& chunk : chunks)
        bytes += chunk.at(0).toByteArray();
    return bytes;
}

} // namespace

class TestSerialPort : public QObject
{
    Q_OBJECT
    const QString loopback = qEnvironmentVariable("QUORVANE_LOOPBACK_LINE");

    // Opens port, on the loopback line, again and again until it is open (the line may take a
    // moment to come back); false without the line.
    bool OpenOnLoopback(SerialCommPortDriver& port)
    {
        if (loopback.isEmpty())
            return false;
        const QDeadlineTimer deadline(WaitMs);
        while (!port.IsOpen() && !deadline.hasExpired()) {
            QSignalSpy opened(&port, &CommPortDriver::Opened);
            QSignalSpy failed(&port, &CommPortDriver::OpenFailed);
            port.Open();
            static_cast<void>(
                QTest::qWaitFor([&] { return !opened.isEmpty() || !failed.isEmpty(); },
                                int(deadline.remainingTime())));
        }
        return port.IsOpen();
    }

private slots:
    void openFailureText_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("words");
        QTest::newRow("absent") << int(ERROR_FILE_NOT_FOUND) << "no such port on this computer";
        QTest::newRow("in use") << int(ERROR_ACCESS_DENIED) << "in use by another program";
        // What Wine answers for a port name that leads to no serial device.
        QTest::newRow("no serial device")
            << int(ERROR_INVALID_FUNCTION) << "does not work as a serial port";
        QTest::newRow("other") << int(ERROR_NOT_ENOUGH_MEMORY) << "";
    }
    void openFailureText()
    {
        QFETCH(int, error);
        QFETCH(QString, words);
        const QString text = SerialCommPortDriver::OpenFailureText("COM3", DWORD(error));
        const QString system = qt_error_string(error).trimmed();
        // The port first; the system's own text always, behind the words where there are some.
        QVERIFY2(text.startsWith("COM3: "), qPrintable(text));
        QVERIFY2(text.contains(system), qPrintable(text));
        if (words.isEmpty())
            QCOMPARE(text, "COM3: " + system);
        else
            QVERIFY2(text.indexOf(words) < text.indexOf(system), qPrintable(text));
    }

    // The opening goes on in the background and its failure is told once, after Open() returned;
    // the next Open() tries again.
    void absentPortFailsInTheBackground()
    {
        SerialCommPortDriver port(QStringLiteral("COM255"));
        QSignalSpy failed(&port, &CommPortDriver::OpenFailed);
        port.Open();
        QVERIFY(failed.isEmpty());
        QVERIFY(failed.wait(WaitMs));
        QCOMPARE(port.IsOpen(), false);
        const QString reason = failed.at(0).at(0).toString();
        QVERIFY2(reason.startsWith("COM255: "), qPrintable(reason));
        port.Open();
        QVERIFY(failed.wait(WaitMs));
        QCOMPARE(failed.size(), 2);
    }

    // An opening given up by Close() lets go of the device once it ends: the port opens again.
    void closingWhileOpeningLetsTheDeviceGo()
    {
        if (loopback.isEmpty())
            QSKIP("no loopback line (QUORVANE_LOOPBACK_LINE)");
        SerialCommPortDriver port(loopback);
        QSignalSpy opened(&port, &CommPortDriver::Opened);
        port.Open();
        port.Close();
        QVERIFY(!port.IsOpen());
        QVERIFY(OpenOnLoopback(port));
        // The opening given up told nothing.
        QCOMPARE(opened.size(), 1);
    }

    void bytesBothWays_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("acknowledgement and record") << QByteArray::fromHex("06014A00005D00A8");
        QByteArray everyValue;
        for (int i = 0; i < 5000; ++i)
            everyValue.append(char(i * 7));
        QTest::newRow("5000 bytes, every value") << everyValue;
    }
    void bytesBothWays()
    {
        QFETCH(QByteArray, bytes);
        SerialCommPortDriver port(loopback);
        if (!OpenOnLoopback(port))
            QSKIP("no loopback line (QUORVANE_LOOPBACK_LINE)");
        QSignalSpy chunks(&port, &CommPortDriver::ReceiveData);
        port.Write(bytes);
        QTRY_VERIFY_WITH_TIMEOUT(Concatenated(chunks).size() >= bytes.size(), WaitMs);
        QCOMPARE(Concatenated(chunks), bytes);
        for (const QList<QVariant>& chunk : chunks) {
            QVERIFY(!chunk.at(0).toByteArray().isEmpty());
            QVERIFY(chunk.at(0).toByteArray().size() <= 2048);
        }
    }

    // Writes handed over while one is under way go out after it, in order.
    void writesQueueInOrder()
    {
        SerialCommPortDriver port(loopback);
        if (!OpenOnLoopback(port))
            QSKIP("no loopback line (QUORVANE_LOOPBACK_LINE)");
        QSignalSpy chunks(&port, &CommPortDriver::ReceiveData);
        QByteArray all;
        for (char piece = 'a'; piece <= 'z'; ++piece) {
            const QByteArray bytes(100, piece);
            port.Write(bytes);
            all += bytes;
        }
        QTRY_VERIFY_WITH_TIMEOUT(Concatenated(chunks).size() >= all.size(), WaitMs);
        QCOMPARE(Concatenated(chunks), all);
    }

    void lostDeviceClosesPortAndOpensAgain()
    {
        SerialCommPortDriver port(loopback);
        if (!OpenOnLoopback(port))
            QSKIP("no loopback line (QUORVANE_LOOPBACK_LINE)");
        QSignalSpy lost(&port, &CommPortDriver::DeviceLost);
        port.Write(HangUp);
        QVERIFY(lost.wait(WaitMs));
        QCOMPARE(lost.count(), 1);
        QVERIFY2(lost.first().at(0).toString().startsWith(loopback + ": the device went away"),
                 qPrintable(lost.first().at(0).toString()));
        QCOMPARE(port.IsOpen(), false);

        // The line comes back: the port opens on it again.
        QVERIFY(OpenOnLoopback(port));
        QSignalSpy chunks(&port, &CommPortDriver::ReceiveData);
        port.Write("again");
        QTRY_COMPARE_WITH_TIMEOUT(Concatenated(chunks), QByteArray("again"), WaitMs);
        QCOMPARE(lost.count(), 1);
    }
};

QTEST_MAIN(TestSerialPort)
#include "test_serialport.moc"
