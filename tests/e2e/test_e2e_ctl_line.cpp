// quorvanectl end to end on lines that misbehave: a projector that acknowledges after the link's
// time-out, a line of random bytes with no projector behind it, a stray byte every 0.9 s. Each
// test starts the simulator with its own faults, for projectors 1 and 2 on COM1. No projector is
// ever reported done for an acknowledgement that was not its own.

#include "CtlLine.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace
{

// Every address of the simulator's line silent: nobody there to answer.
const QString Nobody = QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");

} // namespace

class TestE2eCtlLine : public QObject, public CtlLine
{
    Q_OBJECT

    void StartSimulator(const QStringList& faults)
    {
        QVERIFY(sim.Stop());
        QString failure;
        QVERIFY2(sim.Start(QStringList{"--first", "1", "--last", "2"} + faults, failure),
                 qPrintable(failure));
        WriteSettings(1, 1, 2);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(configHome.isValid() && runtimeDir.isValid() && dataHome.isValid());
    }

    void cleanupTestCase() { QVERIFY(sim.Stop()); }

    // Projector 1 acknowledges 6 s after each frame, 1 s after the link's time-out; projector 2
    // is silent. The late acknowledgement is dropped before the frame to projector 2 goes out,
    // so neither is done.
    void aLateAcknowledgementIsNotTheNextProjectors()
    {
        StartSimulator({"--delay", "6000", "--silent", "2"});
        const CtlRun run = Ctl({"key", "all", "enter"});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out,
                 QStringLiteral("projector 1: key enter: no answer (no acknowledgement came "
                                "(TIMEOUT))\n"
                                "projector 2: key enter: no answer (no acknowledgement came "
                                "(TIMEOUT))\n"));
        // The day's log tells of the late acknowledgement, in the sum of the line's noise.
        QVERIFY2(DiskLog().contains("NOISE over 1 s: 1 stray byte: 06 (1 byte dropped after a "
                                    "time-out)"),
                 DiskLog().constData());
    }

    // A line full of random bytes (960 a second, the whole 9600-baud line) and nobody behind it:
    // the acknowledgement bytes among the noise come after stray bytes, and no projector is done.
    void noProjectorIsDoneOnALineOfNoise()
    {
        StartSimulator({"--silent", Nobody, "--trickle", "50", "--trickle-bytes", "48"});
        const CtlRun run = Ctl({"--json", "key", "all", "enter"});
        QVERIFY2(run.status == 1, qPrintable(run.err + run.out));
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 2, qPrintable(run.out));
        for (const QString& line : lines) {
            const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
            if (!object.contains("projector"))
                continue; // a closing object
            QVERIFY2(object.value("result").toString() != "done", qPrintable(line));
        }
        // The day's log sums the noise up instead of keeping every byte.
        const QByteArray log = DiskLog();
        QVERIFY(log.contains("[link] NOISE over "));
        QVERIFY(!log.contains("CHKS-Error"));
    }

    // A stray byte every 0.9 s does not hold the link's time-out open: the frame times out about
    // 5 s after it went out. Seed 3 draws no ACK or NAK among the first 200 bytes.
    void aTrickleOfStrayBytesDoesNotHoldTheTimeOutOpen()
    {
        StartSimulator({"--silent", Nobody, "--trickle", "900", "--seed", "3"});
        QElapsedTimer clock;
        clock.start();
        const CtlRun run = Ctl({"key", "1", "enter"});
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out,
                 QStringLiteral("projector 1: key enter: no answer (no acknowledgement came "
                                "(TIMEOUT))\n"));
        // The time-out, the start and the end of the program, and room for a busy machine; the
        // run's own limit was three time-outs.
        QVERIFY2(elapsed < 10000, qPrintable(QString::number(elapsed)));
    }
};

QTEST_GUILESS_MAIN(TestE2eCtlLine)
#include "test_e2e_ctl_line.moc"
