// Answer records and block answers: the record step, on a fake port with no acknowledgement
// awaited, so that every received byte goes to the record step.

#include "AnswerBytes.h"
#include "AnswerDecoder.h"
#include "ConfigHome.h"
#include "FakePortWindow.h"
#include "UBarco.h"
#include "UTools.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace
{

using AnswerBytes::BlockAnswer;
using AnswerBytes::Record;

// Bytes count up from start and wrap past 0xFF, so 0x20 gives 20 to FF and then 00 to 0F. With 240
// bytes no value occurs twice in a block, which makes a lost, doubled or shifted byte show up in a
// comparison.
QByteArray CountingBlock(int start)
{
    QByteArray block;
    for (int i = 0; i < UBarco::BlockSize; ++i)
        block.append(char(start + i));
    return block;
}

const QByteArray BlockRecord = Record(1, UBarco::Cmd::ReadBlock, 0, 0, 0x5D, 0);
const QString BlockRecordLine =
    QStringLiteral("< RECORD: ADPR=01 CMD=72 DAT1=00 DAT2=00 DAT3=5D DAT4=00");

// Expected text of MemoBlock: ten bytes to a line, so the 240 bytes give 24 lines.
QStringList BlockLines(const QByteArray& block)
{
    QStringList lines;
    for (int i = 0; i < UBarco::BlockSize; i += 10)
        lines.append(UTools::BytesToHexLine(block.mid(i, 10)));
    return lines;
}

// The label column of colourValue_data() indexes this array, so a change of order here must be
// made there too. The order is not that of the value ids: 0x3A belongs to index 4 and 0x3B to
// index 1.
QLabel* TFormMain::*const ColourLabels[] = {
    &TFormMain::LabelRedGain,     &TFormMain::LabelRedCutOff, &TFormMain::LabelGreenGain,
    &TFormMain::LabelGreenCutOff, &TFormMain::LabelBlueGain,  &TFormMain::LabelBlueCutOff};

// Reads all six labels, so that a comparison also catches a value that landed in the wrong one.
QStringList ColourLabelTexts(const TFormMain& form)
{
    QStringList texts;
    for (QLabel* TFormMain::*label : ColourLabels)
        texts.append((form.*label)->text());
    return texts;
}

QStringList ParameterTexts(const TFormMain& form)
{
    return {form.EditDat1->text(), form.EditDat2->text(), form.EditDat3->text(),
            form.EditDat4->text()};
}

} // namespace

// Each case builds its own window, so log, held bytes and counters start fresh. Log lines are
// compared newest first: what the record step writes stands above the "< ..." line with the raw
// bytes of the same data event.
class TestDecoder : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;

private slots:
    // A plain record takes 7 bytes and a block answer 248: the record, 240 block bytes and one
    // checksum. The rows stop at 6, 7, 246 and 247 bytes, each short of a complete answer.
    void incompleteAnswerIsNotConsumed_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::newRow("six bytes")
            << Record(1, UBarco::Cmd::ReadSourceRecord, 0, 0, 0x5D, 0).first(6);
        QTest::newRow("block record alone") << BlockRecord;
        QTest::newRow("block record, 239 block bytes") << BlockRecord + CountingBlock(0).first(239);
        QTest::newRow("block record, 240 block bytes, no checksum")
            << BlockRecord + CountingBlock(0);
    }
    void incompleteAnswerIsNotConsumed()
    {
        QFETCH(QByteArray, buffer);
        // TakeAnswer works on the buffer it is given, so it gets a copy and the original stays for
        // the comparison.
        QByteArray rx = buffer;
        const TAnswer answer = TakeAnswer(rx);
        // Either kind will do, since rows lack different parts; what counts is that no byte has
        // been removed, because the rest of the answer must be appended to them.
        QVERIFY(answer.kind == TAnswer::Kind::Incomplete ||
                answer.kind == TAnswer::Kind::BlockMissing);
        QCOMPARE(rx, buffer);
    }

    void incompleteAnswerKeepsCounterRunning()
    {
        FakePortWindow w;
        const QByteArray record = Record(1, UBarco::Cmd::ReadSourceRecord, 0, 0, 0x5D, 0);
        w.port->Receive(record.first(3));
        w.Ticks(5);
        // Three more bytes leave the record one short, so the counter stays at 95. Were it
        // restarted by any arrival, a trickle of bytes could put off the time-out without end.
        w.port->Receive(record.mid(3, 3));
        QCOMPARE(w.form.Line->TimeoutCounter(), 95);
        QCOMPARE(w.LogLines().first(), QStringLiteral("< 00 5D 00"));

        // The seventh byte completes the record, which restarts the counter at 100 and empties the
        // buffer.
        w.port->Receive(record.mid(6));
        QCOMPARE(w.form.Line->TimeoutCounter(), 100);
        QVERIFY(w.form.Line->HeldBytes().isEmpty());
    }

    void sourceRecord_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<int>("source");

        // Spelled out as raw bytes, independent of the Record helper: 01 + 4A + 5D = A8 is the
        // checksum, and DAT3 = 5D is source 93.
        QTest::newRow("source 93") << QByteArray::fromHex("01 4A 00 00 5D 00 A8")
                                   << "< RECORD: ADPR=01 CMD=4A DAT1=00 DAT2=00 DAT3=5D DAT4=00"
                                   << QStringList{"00", "00", "5D", "00"} << 93;
        // The other parameters are not zero here, which shows that the source comes from DAT3
        // alone. The six bytes add up to 0x204, of which the checksum keeps the low byte, 04.
        QTest::newRow("projector not asked, applied all the same")
            << Record(12, UBarco::Cmd::ReadSourceRecord, 0xA1, 0x0B, 3, 0xFF)
            << "< RECORD: ADPR=0C CMD=4A DAT1=A1 DAT2=0B DAT3=03 DAT4=FF"
            << QStringList{"A1", "0B", "03", "FF"} << 3;
    }
    void sourceRecord()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, line);
        QFETCH(QStringList, parameters);
        QFETCH(int, source);

        FakePortWindow w;
        w.port->Receive(record);

        QCOMPARE(w.LogLines().first(), line);
        QCOMPARE(ParameterTexts(w.form), parameters);
        QCOMPARE(w.form.ReportedSource, source);
        QCOMPARE(w.form.LabelSource->text(), QStringLiteral("Source = %1").arg(source));
        QVERIFY(w.form.Line->HeldBytes().isEmpty());
    }

    void recordChecksumError_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines"); // written by the record step, newest first
        QTest::addColumn<QByteArray>("held");

        QTest::newRow("wrong checksum")
            << QByteArray::fromHex("01 4A 00 00 5D 00 00")
            << QStringList{"CHKS-Error!(A8) :01 4A 00 00 5D 00 00"} << QByteArray();
        // The first seven bytes are taken as one record: FF + 01 + 4A + 5D = 0x1A7, so A7 is
        // expected where 00 stands. All seven are dropped, without a search for a record start
        // inside them, and A8 stays held as the start of the next.
        QTest::newRow("stray byte: read on seven at a time")
            << QByteArray::fromHex("FF 01 4A 00 00 5D 00 A8")
            << QStringList{"CHKS-Error!(A7) :FF 01 4A 00 00 5D 00"} << QByteArray("\xA8");
        // The failed record is removed whole, so the next one is read from its proper start. Its
        // value id 0x40 belongs to no colour label and its command does not write the parameter
        // fields, so the window must look unchanged in this row too.
        QTest::newRow("bad record, then a good one")
            << QByteArray::fromHex("01 7A 39 00 40 00 00 01 7A 40 00 40 00 FB")
            << QStringList{"< RECORD: ADPR=01 CMD=7A DAT1=40 DAT2=00 DAT3=40 DAT4=00",
                           "CHKS-Error!(F4) :01 7A 39 00 40 00 00"}
            << QByteArray();
    }
    void recordChecksumError()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, held);

        FakePortWindow w;
        const QStringList parameters = ParameterTexts(w.form);
        const QStringList colours = ColourLabelTexts(w.form);
        const QString source = w.form.LabelSource->text();
        w.port->Receive(bytes);

        // One line more than the expected ones is compared, so that the raw line right below
        // proves nothing else was logged in between.
        QCOMPARE(w.LogLines().mid(0, lines.size() + 1),
                 lines + QStringList{"< " + UTools::BytesToHexLine(bytes)});
        QCOMPARE(w.form.Line->HeldBytes(), held);
        QCOMPARE(ParameterTexts(w.form), parameters);
        QCOMPARE(ColourLabelTexts(w.form), colours);
        QCOMPARE(w.form.LabelSource->text(), source);
        // A wrong checksum is logged but does not raise the error flag.
        QCOMPARE(w.form.Line->ErrorFlag(), false);
    }

    // The expected texts are percentages of 127, rounded to nearest: 64 gives 50.4 and shows 50,
    // 87 gives 68.504 and shows 69, 40 gives 31.496 and shows 31.
    void colourValue_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("label"); // index into ColourLabels, -1 for none
        QTest::addColumn<QString>("text");

        QTest::newRow("red gain") << QByteArray::fromHex("01 7A 39 00 40 00 F4") << 0 << "50";
        // 0xFF without bit 7 is 127, the full 100 percent; in the same way 0x80 further down
        // becomes 0.
        QTest::newRow("red gain, bit 7 ignored") << Record(1, 0x7A, 0x39, 0, 0xFF, 0) << 0 << "100";
        QTest::newRow("red cut-off") << Record(1, 0x7A, 0x3B, 0, 3, 0) << 1 << "2";
        QTest::newRow("green gain") << Record(1, 0x7A, 0x3D, 0, 87, 0) << 2 << "69";
        QTest::newRow("green cut-off") << Record(1, 0x7A, 0x3E, 0, 0x80, 0) << 3 << "0";
        QTest::newRow("blue gain") << Record(1, 0x7A, 0x3A, 0, 126, 0) << 4 << "99";
        QTest::newRow("blue cut-off") << Record(1, 0x7A, 0x3C, 0, 40, 0) << 5 << "31";
        QTest::newRow("unknown value id: logged only")
            << Record(1, 0x7A, 0x40, 0, 64, 0) << -1 << "";
        // 0x39 is the id of red gain, but under another command it must not reach the label.
        QTest::newRow("other command: logged only") << Record(1, 0x09, 0x39, 0, 64, 0) << -1 << "";
    }
    void colourValue()
    {
        QFETCH(QByteArray, record);
        QFETCH(int, label);
        QFETCH(QString, text);

        FakePortWindow w;
        // Starts from the texts before the record and replaces at most one, so the other labels
        // are checked for staying as they were.
        QStringList expected = ColourLabelTexts(w.form);
        if (label >= 0)
            expected[label] = text;
        w.port->Receive(record);

        QCOMPARE(ColourLabelTexts(w.form), expected);
        QVERIFY(w.LogLines().first().startsWith("< RECORD: ADPR=01 CMD="));
        QVERIFY(w.form.Line->HeldBytes().isEmpty());
    }

    void blockAnswerInPieces()
    {
        FakePortWindow w;
        const QByteArray block = CountingBlock(0x20);
        const QByteArray answer = BlockAnswer(BlockRecord, block);

        // 107 bytes are the 7 of the record and 100 of the block, which leaves 140 missing. The
        // record stays held with them, so its line is logged again at each arrival until the
        // answer is complete.
        w.port->Receive(answer.first(107));
        QCOMPARE(w.LogLines().mid(0, 2), QStringList({"Data missing :140", BlockRecordLine}));
        QCOMPARE(w.form.Line->HeldBytes(), answer.first(107));

        w.port->Receive(answer.mid(107, 100));
        QCOMPARE(w.LogLines().mid(0, 2), QStringList({"Data missing :40", BlockRecordLine}));
        w.port->Receive(answer.mid(207, 40));
        // The count covers the block bytes without the checksum: at 247 bytes it is 0, yet the
        // answer is still held and BlockReceived stays false.
        QCOMPARE(w.LogLines().mid(0, 2), QStringList({"Data missing :0", BlockRecordLine}));
        QCOMPARE(w.form.Line->HeldBytes(), answer.first(247));
        QCOMPARE(w.form.BlockReceived, false);

        w.port->Receive(answer.mid(247));
        QCOMPARE(w.LogLines().mid(0, 3),
                 QStringList({"< BLOCK240:" + UTools::BytesToHexLine(block), BlockRecordLine,
                              "< " + UTools::BytesToHexLine(answer.mid(247))}));
        QCOMPARE(LineView::Lines(w.form.MemoBlock), BlockLines(block));
        QCOMPARE(w.form.BlockReceived, true);
        QVERIFY(w.form.Line->HeldBytes().isEmpty());
    }

    // Covers a split at every position, including inside the record and right before the checksum.
    void blockAnswerByteByByte()
    {
        FakePortWindow w;
        const QByteArray block = CountingBlock(0x90);
        const QByteArray answer = BlockAnswer(BlockRecord, block);
        for (const char byte : answer)
            w.port->Receive(QByteArray(1, byte));

        QCOMPARE(LineView::Lines(w.form.MemoBlock), BlockLines(block));
        QCOMPARE(w.form.BlockReceived, true);
        QVERIFY(w.form.Line->HeldBytes().isEmpty());
    }

    void blockChecksumErrorKeepsShownBlock()
    {
        FakePortWindow w;
        const QByteArray shown = CountingBlock(0);
        w.form.ShowBlock(shown);
        // ShowBlock sets BlockReceived, so it is cleared here; otherwise the check below could not
        // tell whether the bad answer had set it.
        w.form.BlockReceived = false;
        QByteArray answer = BlockAnswer(BlockRecord, CountingBlock(1));
        // One added to the checksum makes it wrong for any block, also when the byte wraps from FF
        // to 00.
        answer[answer.size() - 1] = char(answer.back() + 1);

        w.port->Receive(answer);

        QCOMPARE(w.LogLines().mid(0, 2), QStringList({"BLOCK240 Checksum Error", BlockRecordLine}));
        QCOMPARE(LineView::Lines(w.form.MemoBlock), BlockLines(shown));
        QCOMPARE(w.form.BlockReceived, false);
        QCOMPARE(w.form.Line->ErrorFlag(), false);
        // The failed answer is consumed with its block bytes, which would otherwise be read as
        // records.
        QVERIFY(w.form.Line->HeldBytes().isEmpty());
    }

    void bytesAfterBlockAnswerStayForTheNextStep()
    {
        FakePortWindow w;
        const QByteArray answer = BlockAnswer(BlockRecord, CountingBlock(7));
        const QByteArray value = QByteArray::fromHex("01 7A 39 00 40 00 F4");
        const QByteArray nextStart = QByteArray::fromHex("01 4A 00");

        w.port->Receive(answer.first(50));
        w.Ticks(10);
        QCOMPARE(w.form.Line->TimeoutCounter(), 90);
        // One data event brings the end of the block answer, a whole colour record and three bytes
        // of another. The step has to go on after the block until an incomplete answer is left.
        w.port->Receive(answer.mid(50) + value + nextStart);

        QCOMPARE(w.form.BlockReceived, true);
        QCOMPARE(w.form.LabelRedGain->text(), QStringLiteral("50"));
        QCOMPARE(w.form.Line->HeldBytes(), nextStart);
        // The complete block answer restarts the count for the answer that follows it.
        QCOMPARE(w.form.Line->TimeoutCounter(), 100);
    }

    void showBlockReplacesViewWith24Lines()
    {
        FakePortWindow w;
        LineView::SetLines(w.form.MemoBlock, {"old", "lines"});
        w.form.ShowBlock(CountingBlock(0));

        const QStringList lines = LineView::Lines(w.form.MemoBlock);
        QCOMPARE(lines.size(), 24);
        QCOMPARE(lines.first(), QStringLiteral("00 01 02 03 04 05 06 07 08 09"));
        QCOMPARE(lines.last(), QStringLiteral("E6 E7 E8 E9 EA EB EC ED EE EF"));
        QCOMPARE(w.form.BlockReceived, true);
    }

    void setReportedSource()
    {
        FakePortWindow w;
        w.form.SetReportedSource(93);
        QCOMPARE(w.form.LabelSource->text(), QStringLiteral("Source = 93"));
        // Zero is shown as a number like any other source, not as an empty label.
        w.form.SetReportedSource(0);
        QCOMPARE(w.form.ReportedSource, 0);
        QCOMPARE(w.form.LabelSource->text(), QStringLiteral("Source = 0"));
    }

    // One data event writes detail lines for its first few stray bytes and records, and one line
    // that counts the rest, however much arrives; the records it does not show still take effect.
    void dataEventLogLinesAreBounded_data()
    {
        constexpr int Limit = TLine::DetailLinesPerEvent;
        QTest::addColumn<bool>("awaiting"); // an acknowledgement is awaited
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<QString>("detail"); // the first detail line
        QTest::addColumn<int>("details");
        QTest::addColumn<QString>("summary"); // empty: none

        // Seven bytes of 0x41 never form a valid record: six of them add up to 0x186, so 86 is
        // expected where 41 stands.
        const QByteArray noise(64 * 1024, 'A'); // no acknowledgement, every record fails its sum
        QTest::newRow("64 KiB awaiting an acknowledgement")
            << true << noise << "< ??? : 41" << Limit
            << QString("< %1 more stray bytes, not shown one by one").arg(noise.size() - Limit);
        // 65536 bytes hold 9362 whole records; the two bytes left over stay held and are not part
        // of the summary's count.
        const int records = int(noise.size() / 7);
        QTest::newRow("64 KiB with nothing awaited")
            << false << noise << "CHKS-Error!(86) :41 41 41 41 41 41 41" << Limit
            << QString("< %1 more stray bytes, not shown one by one").arg((records - Limit) * 7);
        QTest::newRow("a few stray bytes")
            << true << QByteArray(Limit - 1, 'A') << "< ??? : 41" << Limit - 1 << "";
        // The sources count up from 1, so the last one reported tells whether the records beyond
        // the limit were applied. The number has to fit one byte, which limits 3 * Limit to 255.
        QByteArray sources;
        for (int n = 1; n <= 3 * Limit; ++n)
            sources += Record(1, UBarco::Cmd::ReadSourceRecord, 0, 0, quint8(n), 0);
        QTest::newRow("well-formed records")
            << false << sources << "< RECORD: ADPR=01 CMD=4A DAT1=00 DAT2=00 DAT3=01 DAT4=00"
            << Limit << QString("< %1 more records, not shown one by one").arg(2 * Limit);
    }

    void dataEventLogLinesAreBounded()
    {
        QFETCH(bool, awaiting);
        QFETCH(QByteArray, chunk);
        QFETCH(QString, detail);
        QFETCH(int, details);
        QFETCH(QString, summary);
        FakePortWindow w;
        // The frame goes out at once on the idle line, so its acknowledgement is awaited and the
        // bytes go to the acknowledgement step instead of the record step.
        if (awaiting)
            w.form.Line->QueueFrame(UBarco::BuildCommand(1, UBarco::Cmd::KeyAdjust, 0, 0, 0, 0));
        // Clears what queuing the frame logged, so that the line counts below cover the data event
        // alone.
        w.form.ButtonClearLogClick();

        w.port->Receive(chunk);
        QStringList lines = w.LogLines();
        // The raw line is written first and so stands last, the summary is written last and stands
        // first; with both taken off, the detail lines remain.
        QCOMPARE(lines.takeLast(), "< " + UTools::BytesToHexLine(chunk));
        if (!summary.isEmpty())
            QCOMPARE(lines.takeFirst(), summary);
        QCOMPARE(lines.size(), details);
        QCOMPARE(lines.last(), detail);
        QCOMPARE(w.form.Line->AwaitedAnswers(), awaiting ? 1 : 0);
        // Stray bytes raise the error flag while an acknowledgement is awaited; records that fail
        // their checksum do not.
        QCOMPARE(w.form.Line->ErrorFlag(), awaiting);
        // Holds for the row of well-formed records alone: the source is that of the last record,
        // which got no log line of its own.
        if (chunk.startsWith(Record(1, UBarco::Cmd::ReadSourceRecord, 0, 0, 1, 0)))
            QCOMPARE(w.form.ReportedSource, 3 * TLine::DetailLinesPerEvent);
    }
};

QTEST_MAIN(TestDecoder)
#include "test_decoder.moc"
