// Logs on disk through the real window: the traffic log and the block program logs go into the
// day's file with their time, the window's logs keep their limits, a folder that cannot be
// written is reported once, old files go at start, and "Help", "Open log folder".

#include "BrowseEdit.h"
#include "ConfigHome.h"
#include "DailyLogFile.h"
#include "FakeCommPortDriver.h"
#include "FMain.h"
#include "Line.h"
#include "LineView.h"
#include "TestFiles.h"
#include "UBarco.h"
#include "UTools.h"

#include <memory>
#include <QAction>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace
{

// A window on a fake port, no port chosen, whose logs go to directory.
struct Window {
    FakeCommPortDriver* port = new FakeCommPortDriver; // owned by the window
    QStringList openedFolders;
    std::unique_ptr<TFormMain> form;

    explicit Window(const QString& directory)
    {
        TFormMainOptions options;
        options.port.reset(port);
        options.message = [](TMessageKind, const QString&) {};
        options.confirm = [](const QString&) { return false; };
        options.logDirectory = directory;
        options.openFolder = [this](const QString& folder) { openedFolders.append(folder); };
        form = std::make_unique<TFormMain>(std::move(options));
        form->Line->StopSendTick();
        form->TimerStartup->stop();
    }
    TFormMain* operator->() const { return form.get(); }
};

QString TodaysFile(const QString& directory)
{
    return QDir(directory).filePath(
        QStringLiteral("quorvane-%1.log").arg(QDate::currentDate().toString("yyyy-MM-dd")));
}

// The lines of a log file without their times; every line must carry one.
QStringList LinesWithoutTime(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    static const QRegularExpression time(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
    QStringList lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = time.match(line);
        lines.append(match.hasMatch() ? line.mid(match.capturedLength()) : "NO TIME: " + line);
    }
    return lines;
}

int CountStartingWith(const QPlainTextEdit* view, const QString& start)
{
    int count = 0;
    for (const QString& line : LineView::Lines(view))
        count += line.startsWith(start) ? 1 : 0;
    return count;
}

} // namespace

class TestLogFile : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;

private slots:
    void initTestCase() { QVERIFY(configHome.IsValid()); }

    void everyLogLineGoesToTheDaysFile()
    {
        QTemporaryDir dir;
        const QByteArray frame = UBarco::BuildCommand(1, UBarco::Cmd::KeyAdjust, 0, 0, 0, 0);
        const QString hex = UTools::BytesToHexLine(frame);
        {
            Window w(dir.path());
            w->Line->QueueFrame(frame); // no port chosen: queued, then not sent
            w->SeqLog("Projector 1, Source 3");
            w->EditPath31->SetPath("/srv/blocks/3.1");
            w->ButtonV3Click(); // the confirmation is declined after the event monitor's heading
        }
        QCOMPARE(
            LinesWithoutTime(TodaysFile(dir.path())),
            QStringList({"[link] ADD: " + hex, "[link] >* " + hex, "[blocks] Projector 1, Source 3",
                         "[fast setup] SSwitching Projectors to Version 3.1", "[fast setup] ",
                         "[fast setup] Writing all Blocks from /srv/blocks/3.1"}));
    }

    void theWindowsLogsKeepTheirLimits()
    {
        QTemporaryDir dir;
        Window w(dir.path());
        for (int n = 1; n <= 150; ++n)
            w->Line->Log(QStringLiteral("line %1").arg(n));
        QCOMPARE(LineView::LineCount(w->MemoLog), 100);
        QCOMPARE(LineView::Line(w->MemoLog, 0), QString("line 150"));
        // Written by the log file's own timer, with the send tick stopped.
        QTRY_COMPARE_WITH_TIMEOUT(LinesWithoutTime(TodaysFile(dir.path())).size(), 150, 5000);
        QCOMPARE(LinesWithoutTime(TodaysFile(dir.path())).first(), QString("[link] line 1"));
    }

    void aFolderThatCannotBeWrittenIsReportedOnce()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath("logs"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Window w(dir.filePath("logs"));
        w->Line->Log("first");
        QTRY_COMPARE_WITH_TIMEOUT(CountStartingWith(w->MemoLog, "LOG FILE: "), 1, 5000);
        w->Line->Log("second");
        w->SeqLog("a block program line");
        w->LogFile->Flush();
        QCOMPARE(CountStartingWith(w->MemoLog, "LOG FILE: "), 1);
        QCOMPARE(LineView::Line(w->MemoLog, 0), QString("second"));
        QVERIFY(!QFileInfo(dir.filePath("logs")).isDir());
    }

    // The traffic log's line about a log file that cannot be written soon scrolls away: the
    // window's title says that the log file is off until it can be written again.
    void theTitleShowsThatTheLogFileIsOff()
    {
        QTemporaryDir dir;
        const QString blocker = WriteFile(dir.filePath("logs"), {}); // in the folder's place
        Window w(dir.filePath("logs"));
        QCOMPARE(w->windowTitle(), "Quorvane 708");
        w->Line->Log("first");
        w->LogFile->Flush();
        QCOMPARE(w->windowTitle(), "Quorvane 708 - log file off");
        for (int n = 0; n < 150; ++n)
            w->Line->Log("more");
        QCOMPARE(w->windowTitle(), "Quorvane 708 - log file off");

        QVERIFY(QFile::remove(blocker));
        w->LogFile->Append(QDateTime::currentDateTime().addMSecs(TDailyLogFile::RetryPauseMs),
                           "after the pause");
        w->LogFile->Flush();
        QCOMPARE(w->windowTitle(), "Quorvane 708");
        QVERIFY2(LineView::Line(w->MemoLog, 0).startsWith("LOG FILE: written again"),
                 qPrintable(LineView::Line(w->MemoLog, 0)));
    }

    // Noise on the line reaches the day's file summed up, the facts among it line by line; the
    // window's traffic log shows every line.
    void noiseIsSummedUpInTheDaysFile()
    {
        QTemporaryDir dir;
        const QByteArray record = QByteArray::fromHex("01 4A 11 51 03 A1 51");
        const QByteArray noise(49, 'A'); // seven records failing their checksum
        {
            Window w(dir.path());
            w.port->Receive(record);
            for (int n = 0; n < 20; ++n)
                w.port->Receive(noise);
            QCOMPARE(LineView::LineCount(w->MemoLog), 100);
            QVERIFY(LineView::Line(w->MemoLog, 0).startsWith("CHKS-Error"));
        }
        QCOMPARE(LinesWithoutTime(TodaysFile(dir.path())),
                 QStringList({"[link] < " + UTools::BytesToHexLine(record),
                              "[link] < RECORD: ADPR=01 CMD=4A DAT1=11 DAT2=51 DAT3=03 DAT4=A1",
                              "[link] NOISE over 1 s: 980 stray bytes: 41 41 41 41 41 41 41 41 "
                              "... (140 records failing their checksum)"}));
    }

    void oldFilesGoAtStart()
    {
        QTemporaryDir dir;
        const QString old =
            QDir(dir.path())
                .filePath("quorvane-" + QDate::currentDate().addDays(-31).toString("yyyy-MM-dd") +
                          ".log");
        for (const QString& name : {old, TodaysFile(dir.path())}) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        Window w(dir.path());
        QVERIFY(!QFile::exists(old));
        QVERIFY(QFile::exists(TodaysFile(dir.path())));
    }

    void openLogFolder()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("Sandvale/Quorvane/logs");
        Window w(folder);
        const QList<QAction*> help = w->Help1->actions();
        QCOMPARE(help.first(), w->About1);
        QVERIFY(help.contains(w->OpenLogFolder1));
        QCOMPARE(w->OpenLogFolder1->text().remove('&'), QString("Open log folder"));
        w->OpenLogFolder1->trigger();
        QCOMPARE(w.openedFolders, QStringList{folder});
        QVERIFY(QFileInfo(folder).isDir());
    }
};

QTEST_MAIN(TestLogFile)
#include "test_logfile.moc"
