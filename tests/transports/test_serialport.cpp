// The real serial port over a pseudo-terminal pair: the device behind a port number, the line
// settings, bytes both ways, a device that goes away, and the main window on that port.

#include "AnswerBytes.h"
#include "ConfigHome.h"
#include "ConfiguredCommPortDriver.h"
#include "FMain.h"
#include "Line.h"
#include "LineView.h"
#include "PseudoTerminal.h"
#include "ReceiveCoalescer.h"
#include "ReceivedChunks.h"
#include "SerialCommPortDriver.h"
#include "SettingsStore.h"
#include "StoredPortSettings.h"
#include "UBarco.h"
#include "UTools.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace
{

const QByteArray ReadSource = UBarco::BuildCommand(1, UBarco::Cmd::ReadSourceRecord, 0, 0, 0, 0);
const QByteArray Adjust = UBarco::BuildCommand(1, UBarco::Cmd::KeyAdjust, 0, 0, 0, 0);
const QByteArray AckAndSourceRecord = QByteArray::fromHex("06 01 4A 00 00 5D 00 A8");
const QByteArray ReadBlock = UBarco::BuildCommand(1, UBarco::Cmd::ReadBlock, 0, 0, 0, 0);
const QByteArray AckByte("\x06", 1);

QByteArray CountingBlock()
{
    QByteArray block(240, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i);
    return block;
}

} // namespace

class TestSerialPort : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;
    QTemporaryDir deviceDir;

    // Port 1's device: a link that can be pointed at a new pseudo-terminal, as a /dev/serial/by-id/
    // name comes back when an adapter is plugged in again.
    QString Port1Device() const { return deviceDir.filePath(QStringLiteral("ttyQuorvane1")); }
    void PlugIn(const PseudoTerminal& line)
    {
        QFile::remove(Port1Device());
        QVERIFY(QFile::link(line.SlavePath(), Port1Device()));
    }

    // Opens port, which opens at once here: whether it did, told once and before Open() returned.
    static bool OpensAtOnce(CommPortDriver& port)
    {
        QSignalSpy opened(&port, &CommPortDriver::Opened);
        QSignalSpy failed(&port, &CommPortDriver::OpenFailed);
        port.Open();
        return opened.size() == 1 && failed.isEmpty() && port.IsOpen();
    }

    // The far end's bytes, gathered until there are as many as expected or five seconds have
    // passed; the caller compares them.
    static QByteArray ReceiveAtFarEnd(PseudoTerminal& line, const QByteArray& expected)
    {
        QByteArray received;
        const auto enough = [&] {
            received += line.ReadAvailable();
            return received.size() >= expected.size();
        };
        static_cast<void>(QTest::qWaitFor(enough, 5000));
        return received;
    }

    struct WindowOnPort1 {
        std::unique_ptr<TFormMain> form;
        WindowOnPort1()
        {
            TFormMainOptions options;
            options.message = [](TMessageKind, const QString&) {};
            options.confirm = [](const QString&) { return false; };
            form = std::make_unique<TFormMain>(std::move(options));
            form->Line->StopSendTick();
            form->TimerStartup->stop();
            form->SetComPortIndex(1);
        }
        QString TopLogLine() const { return LineView::Line(form->MemoLog, 0); }
    };

private slots:
    void initTestCase()
    {
        const auto settings = OpenSettingsStore();
        settings->setValue(QStringLiteral("PortDevice1"), Port1Device());
        settings->setValue(QStringLiteral("PortDevice2"), deviceDir.filePath("absent"));
    }

    void openFailsOnAbsentDevice()
    {
        // The window's port, on the device of its number in the settings.
        ConfiguredCommPortDriver port([] { return ReadPortSettings(*OpenSettingsStore()); });
        QSignalSpy failed(&port, &CommPortDriver::OpenFailed);
        port.SetPortNumber(2);
        port.Open();
        QCOMPARE(port.IsOpen(), false);
        // The device and the system's reason.
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(),
                 deviceDir.filePath("absent") + ": No such file or directory");
    }

    // Nobody reads the line: the far end's helper gives up instead of hanging the test.
    void farEndWriteGivesUpWhenNobodyReads()
    {
        PseudoTerminal line;
        // The program's side, open and never read.
        const int program = ::open(qPrintable(line.SlavePath()), O_RDWR | O_NOCTTY);
        QVERIFY(program >= 0);
        // Raw, as a serial port is opened: a full input queue holds the far end up.
        termios raw{};
        tcgetattr(program, &raw);
        cfmakeraw(&raw);
        tcsetattr(program, TCSANOW, &raw);
        QCOMPARE(line.Write(QByteArray(1 << 20, 'x'), 100), false);
        ::close(program);
    }

    void lineSettingsInForce()
    {
        PseudoTerminal line;
        QVERIFY(line.IsOpen());
        PlugIn(line);
        SerialCommPortDriver port(Port1Device());
        QVERIFY(OpensAtOnce(port));

        const termios settings = line.LineSettings();
        QCOMPARE(cfgetospeed(&settings), speed_t(B9600));
        QCOMPARE(cfgetispeed(&settings), speed_t(B9600));
        QCOMPARE(settings.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
        QCOMPARE(settings.c_iflag & (IXON | IXOFF | INPCK), tcflag_t(0));
    }

    void bytesBothWays_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("acknowledgement and record") << AckAndSourceRecord;
        QByteArray everyValue;
        for (int i = 0; i < 5000; ++i)
            everyValue.append(char(i * 7));
        QTest::newRow("5000 bytes, every value") << everyValue;
    }
    void bytesBothWays()
    {
        QFETCH(QByteArray, answer);
        PseudoTerminal line;
        PlugIn(line);
        SerialCommPortDriver port(Port1Device());
        QVERIFY(OpensAtOnce(port));
        QSignalSpy chunks(&port, &CommPortDriver::ReceiveData);

        port.Write(ReadSource);
        QCOMPARE(ReceiveAtFarEnd(line, ReadSource), ReadSource);

        QVERIFY(line.Write(answer));
        QTRY_COMPARE(Concatenated(chunks).size(), answer.size());
        QCOMPARE(Concatenated(chunks), answer);
        for (const QList<QVariant>& chunk : chunks) {
            QVERIFY(!chunk.at(0).toByteArray().isEmpty());
            QVERIFY(chunk.at(0).toByteArray().size() <= 2048);
        }
    }

    void bytesWaitingBeforeOpenAreDropped()
    {
        PseudoTerminal line;
        PlugIn(line);
        QVERIFY(line.Write("stale\n"));
        SerialCommPortDriver port(Port1Device());
        QVERIFY(OpensAtOnce(port));
        QSignalSpy chunks(&port, &CommPortDriver::ReceiveData);

        QVERIFY(line.Write("\x06"));
        // Bytes arrive in order: anything stale would come before the fresh byte.
        QTRY_VERIFY(!Concatenated(chunks).isEmpty());
        QCOMPARE(Concatenated(chunks), QByteArray("\x06"));
    }

    void lostDeviceClosesPortAndOpensAgain()
    {
        auto line = std::make_unique<PseudoTerminal>();
        PlugIn(*line);
        SerialCommPortDriver port(Port1Device());
        QVERIFY(OpensAtOnce(port));
        QSignalSpy lost(&port, &CommPortDriver::DeviceLost);

        line->Close();
        QVERIFY(lost.wait(5000));
        QCOMPARE(lost.count(), 1);
        // The reason that belongs to the loss, not the text of some earlier failed call.
        QCOMPARE(lost.first().at(0).toString(), Port1Device() + ": hung up");
        QCOMPARE(port.IsOpen(), false);

        line = std::make_unique<PseudoTerminal>();
        PlugIn(*line);
        QVERIFY(OpensAtOnce(port));
        port.Write(Adjust);
        QCOMPARE(ReceiveAtFarEnd(*line, Adjust), Adjust);
    }

    void windowFrameReachesFarEnd()
    {
        PseudoTerminal line;
        PlugIn(line);
        WindowOnPort1 w;
        w.form->Line->QueueFrame(ReadSource);
        QCOMPARE(ReceiveAtFarEnd(line, ReadSource), ReadSource);
        QCOMPARE(w.form->Line->AwaitedAnswers(), 1);
    }

    void windowAnswerFillsControls_data()
    {
        QTest::addColumn<bool>("byteByByte");
        QTest::newRow("in one piece") << false;
        QTest::newRow("byte by byte") << true;
    }
    void windowAnswerFillsControls()
    {
        QFETCH(bool, byteByByte);
        PseudoTerminal line;
        PlugIn(line);
        WindowOnPort1 w;
        QSignalSpy chunks(&w.form->Line->Port(), &CommPortDriver::ReceiveData);
        w.form->Line->QueueFrame(ReadSource);
        QCOMPARE(ReceiveAtFarEnd(line, ReadSource), ReadSource);

        if (byteByByte) {
            for (int i = 0; i < AckAndSourceRecord.size(); ++i) {
                QVERIFY(line.Write(AckAndSourceRecord.mid(i, 1)));
                QTRY_COMPARE(chunks.count(), i + 1);
            }
        } else {
            QVERIFY(line.Write(AckAndSourceRecord));
        }

        QTRY_COMPARE(w.form->LabelSource->text(), QStringLiteral("Source = 93"));
        QCOMPARE(w.form->EditDat3->text(), QStringLiteral("5D"));
        QCOMPARE(w.form->ReportedSource, 93);
        QCOMPARE(w.form->Line->AwaitedAnswers(), 0);
        QCOMPARE(w.form->Line->ErrorFlag(), false);
        QVERIFY(w.form->Line->HeldBytes().isEmpty());
        QCOMPARE(w.TopLogLine(),
                 QStringLiteral("< RECORD: ADPR=01 CMD=4A DAT1=00 DAT2=00 DAT3=5D DAT4=00"));
    }

    // A USB adapter hands over a few bytes every few milliseconds: the window still sees one
    // chunk per burst, so that one block answer takes a handful of traffic log lines.
    void answerInSmallPiecesTakesFewLogLines()
    {
        PseudoTerminal line;
        PlugIn(line);
        WindowOnPort1 w;
        const QByteArray answer =
            AckByte + AnswerBytes::BlockAnswer(AnswerBytes::Record(1, 0x72, 0x11, 0x51, 0x03, 0xA1),
                                               CountingBlock());
        w.form->Line->QueueFrame(ReadBlock);
        QCOMPARE(ReceiveAtFarEnd(line, ReadBlock), ReadBlock);

        // Four bytes every millisecond, as fast as the event loop lets the writer go.
        QElapsedTimer writing;
        writing.start();
        qsizetype written = 0;
        qint64 writingMs = 0;
        QTimer writer;
        writer.setTimerType(Qt::PreciseTimer);
        writer.setInterval(1);
        connect(&writer, &QTimer::timeout, &writer, [&] {
            QVERIFY(line.Write(answer.mid(written, 4)));
            written += 4;
            if (written >= answer.size()) {
                writer.stop();
                writingMs = writing.elapsed();
            }
        });
        writer.start();
        QTRY_VERIFY_WITH_TIMEOUT(w.form->BlockReceived, 10000);

        const QStringList chunkLines =
            LineView::Lines(w.form->MemoLog).filter(QRegularExpression("^< [0-9A-F]{2}( |$)"));
        QByteArray delivered;
        for (auto it = chunkLines.crbegin(); it != chunkLines.crend(); ++it)
            delivered += UTools::HexLineToBytes(it->mid(2));
        QCOMPARE(delivered, answer);
        // One line per 50 ms of writing, and one more for the bytes after the last full wait.
        const qint64 bound = writingMs / ReceiveCoalescer::GatherMs + 2;
        QVERIFY2(chunkLines.size() <= bound,
                 qPrintable(QStringLiteral("%1 lines for %2 pieces in %3 ms")
                                .arg(chunkLines.size())
                                .arg((answer.size() + 3) / 4)
                                .arg(writingMs)));
        QCOMPARE(w.form->Line->AwaitedAnswers(), 0);
        QCOMPARE(w.form->Line->ErrorFlag(), false);
        QVERIFY(w.form->Line->HeldBytes().isEmpty());
    }

    // A lone acknowledgement is not held back for more bytes: it reaches the window by itself,
    // and the send tick after it sends the next frame.
    void loneAcknowledgementLetsTheNextTickSend()
    {
        PseudoTerminal line;
        PlugIn(line);
        WindowOnPort1 w;
        QSignalSpy chunks(&w.form->Line->Port(), &CommPortDriver::ReceiveData);
        w.form->Line->QueueFrame(Adjust);
        w.form->Line->QueueFrame(ReadSource);
        QCOMPARE(ReceiveAtFarEnd(line, Adjust), Adjust);

        QVERIFY(line.Write(AckByte));
        QTRY_COMPARE(w.form->Line->AwaitedAnswers(), 0);
        QCOMPARE(Concatenated(chunks), AckByte);
        w.form->Line->TimerSendTimer();
        QCOMPARE(ReceiveAtFarEnd(line, ReadSource), ReadSource);
    }

    void windowSurvivesPulledOutAdapter()
    {
        auto line = std::make_unique<PseudoTerminal>();
        PlugIn(*line);
        WindowOnPort1 w;
        w.form->Line->QueueFrame(Adjust);
        QCOMPARE(ReceiveAtFarEnd(*line, Adjust), Adjust);
        QVERIFY(line->Write("\x06"));
        QTRY_COMPARE(w.form->Line->AwaitedAnswers(), 0);

        line->Close();
        QTRY_VERIFY(w.TopLogLine().startsWith(QStringLiteral("PORT LOST: ")));
        QCOMPARE(w.form->Line->PortOpen(), false);

        line = std::make_unique<PseudoTerminal>();
        PlugIn(*line);
        w.form->Line->QueueFrame(ReadSource);
        QCOMPARE(ReceiveAtFarEnd(*line, ReadSource), ReadSource);
        QCOMPARE(w.TopLogLine(), "> " + UTools::BytesToHexLine(ReadSource));
        QVERIFY(line->Write(AckAndSourceRecord));
        QTRY_COMPARE(w.form->ReportedSource, 93);
    }
};

QTEST_MAIN(TestSerialPort)
#include "test_serialport.moc"
