// What noise on the line costs the day's log file: the line on a port double fed with noise in
// simulated time (a data event of what 50 ms bring, then a send tick), its traffic log going to a
// real day's log file in a temporary directory through the digest that the window and quorvanectl
// use, and, for comparison, line by line as before. Prints the bytes per hour of noise.
//
//   bench_noise_log [hours]   (default 24; line by line always over one hour)
//
// Situations: the 9600-baud line full of random bytes (960 a second, seed 29), idle or with a key
// frame to projector 1 every 10 s (its acknowledgement awaited among the noise); and a stray byte
// every 0.9 s on an idle line.

#include "DailyLogFile.h"
#include "FakeCommPortDriver.h"
#include "Line.h"
#include "LineLogDigest.h"
#include "UBarco.h"

#include <cstdio>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace
{

constexpr qint64 TickMs = 50;
constexpr qint64 HourMs = 3600 * 1000;

struct Situation {
    const char* name;
    int bytesPerTick; // random bytes every tick; 0: one byte every strayEveryMs
    qint64 strayEveryMs;
    qint64 frameEveryMs; // a key frame to projector 1 this often; 0: none
};

// The size of the day's log after hours of the situation, through the digest or line by line.
qint64 LogBytes(const Situation& situation, qint64 hours, bool digest)
{
    QTemporaryDir dir;
    const QDateTime start(QDate(2026, 3, 1), QTime(0, 0));
    QDateTime now = start;
    qint64 bytes = 0;
    {
        TDailyLogFile file(dir.path());
        TLineLogDigest digester([&file](const QDateTime& time, const QString& line) {
            file.Append(time, QStringLiteral("[link] ") + line);
        });
        auto* port = new FakeCommPortDriver;
        TLine line(port, int(TickMs));
        line.StopSendTick();
        line.ChoosePort(1);
        QObject::connect(&line, &TLine::LogLine, [&](const QString& text, const TLogNoise& noise) {
            if (digest)
                digester.AddAt(now, text, noise);
            else
                file.Append(now, QStringLiteral("[link] ") + text);
        });
        QRandomGenerator random(29);
        const QByteArray key = UBarco::BuildCommand(1, UBarco::Cmd::KeyEnter, 0, 0, 0, 0);
        for (qint64 ms = 0; ms < hours * HourMs; ms += TickMs) {
            now = start.addMSecs(ms);
            QByteArray noise;
            if (situation.bytesPerTick > 0) {
                noise.resize(situation.bytesPerTick);
                for (char& byte : noise)
                    byte = char(random.bounded(256));
            } else if (ms % situation.strayEveryMs < TickMs) {
                noise.append(char(random.bounded(256)));
            }
            if (!noise.isEmpty())
                port->Receive(noise);
            if (situation.frameEveryMs > 0 && ms % situation.frameEveryMs == 0)
                line.QueueFrame(key);
            line.TimerSendTimer();
            digester.WriteDueSum(now);
            if (ms % 60000 == 0)
                file.Flush();
        }
        digester.Flush(now);
    }
    for (const QFileInfo& log : QDir(dir.path()).entryInfoList(QDir::Files))
        bytes += log.size();
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 hours = argc > 1 ? QByteArray(argv[1]).toLongLong() : 24;
    const Situation situations[] = {
        {"960 random bytes a second, idle line", 48, 0, 0},
        {"960 random bytes a second, a key frame every 10 s", 48, 0, 10000},
        {"a stray byte every 0.9 s, idle line", 0, 900, 0},
    };
    std::printf("%-52s %16s %18s %14s\n", "noise", "line by line", "summed up", "summed up");
    std::printf("%-52s %16s %18s %14s\n", "", "bytes / hour", "bytes / hour",
                qPrintable(QStringLiteral("MB / %1 h").arg(hours)));
    for (const Situation& situation : situations) {
        const qint64 plain = LogBytes(situation, 1, false);
        const qint64 summed = LogBytes(situation, hours, true);
        std::printf("%-52s %16lld %18lld %14.2f\n", situation.name, plain, summed / hours,
                    double(summed) / 1e6);
    }
    return 0;
}
