// The simulated line, bytes in and answer bytes out. Frames are written out by hand here (never
// built by the program's frame builders), so that a fault in those builders cannot hide behind
// the same fault in the simulator.

#include "SimLine.h"

#include <QSignalSpy>
#include <QTest>

using Sim::FaultSettings;
using Sim::ProjectorLine;

namespace
{

// fromHex skips characters that are not hex digits, so the frames can be written with blanks
// between the bytes. It also skips a mistyped letter without complaint, which shifts the digits
// after it.
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Frames to projector 1, offset 0.
const char* const kEnter = "02 00 01 07 00 00 00 00 08";
// A frame is nine bytes: the start byte 02, the offset, then address, command and four data bytes
// with the offset added to each, and a checksum. The checksum is the sum of the six plain values
// plus the offset, cut to one byte; the start byte is not counted. Here 01 + 13 = 14.
const char* const kDigit3 = "02 00 01 13 00 00 00 00 14";
const char* const kDigit5 = "02 00 01 15 00 00 00 00 16";
const char* const kDigit9 = "02 00 01 19 00 00 00 00 1A";
const char* const kReadSource = "02 00 01 4A 00 00 00 00 4B";
const char* const kReadBlock = "02 00 01 72 00 00 00 00 73";
const char* const kReadRedGain = "02 00 01 7A 39 00 00 00 B4";
// The third data byte is a signed step: 01 is one up and FF one down. The sum wraps at one byte,
// so the down frame ends in 01 + 79 + 39 + FF = 1B2, sent as B2.
const char* const kRedGainUp = "02 00 01 79 39 00 01 00 B4";
const char* const kRedGainDown = "02 00 01 79 39 00 FF 00 B2";
// Projector 1 at power-up: the source records of sources 3 and 93, and its red gain (0x19).
const char* const kRecordSource3 = "01 4A 11 51 03 A1 51";
// A record is seven bytes, and its last is the sum of the six before it, leading 01 included: 01 +
// 4A + 31 + 71 + 5D + C1 = 20B, sent as 0B. The fifth byte is the source number, 5D = 93.
const char* const kRecordSource93 = "01 4A 31 71 5D C1 0B";
const char* const kRedGain19 = "01 7A 39 00 19 00 CD";

// The block-write frame of projector 1 with all parameters 0 and 240 bytes 0x00, as two pieces.
const char* const kZeroBlockHead = "02 00 01 71 00 00 00 00 72";
// The data piece is the 240 bytes followed by one checksum byte. With offset 0 and all bytes zero
// the checksum is zero as well, so 241 zeros make a complete piece.
QByteArray ZeroBlockData()
{
    return QByteArray(241, '\0');
}
// The same with 240 bytes 0x02: the offset becomes 3.
const char* const kTwosBlockHead = "02 03 04 74 03 03 03 03 75";
// Each 02 goes out as 05, and the checksum is 240 * 2 = 480 = 0x1E0, cut to E0, plus 3 = E3.
// Offset 3 is the smallest that keeps 02 out of everything after the start byte: 0 leaves it in
// the data, 1 turns address 1 into 02, and 2 is itself 02.
QByteArray TwosBlockData()
{
    return QByteArray(240, '\x05') + '\xE3';
}

// Joins frames into one chunk, as if the sender had not waited for an answer in between.
QByteArray Concat(std::initializer_list<const char*> frames)
{
    QByteArray bytes;
    for (const char* frame : frames)
        bytes += Hex(frame);
    return bytes;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data is not a
// test itself but fills the rows for the slot it is named after. The class holds no state: each
// test builds its own ProjectorLine, so selected sources and stored blocks do not carry over.
class TestSimLine : public QObject
{
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void answersDoNotDependOnHowBytesArrive();
    void readBlockAnswersRecordBlockAndChecksum();
    void blockWriteInTwoPieces_data();
    void blockWriteInTwoPieces();
    void blockWriteGoesToTheCurrentSource();
    void blockWriteWithBadDataChecksumIsRefused();
    void startByteAbandonsDataPiece();
    void dataPieceWithoutHeadIsIgnored();
    void colourValueStopsAtItsLimits();
    void switchesPauseAndText();
    void powerUpContentDiffersAndHoldsStartByte();
    void faults_data();
    void faults();
    void corruptionTouchesOnlyTheRecord();
    void noiseFollowsAnAnswer_data();
    void noiseFollowsAnAnswer();
    void nakRefusesWhatItAnswers();
    void nakBlockDataRefusesOnlyTheData();
    void lostAcknowledgementStillCarriesOut();
    void faultRatesFollowTheSeed();
};

void TestSimLine::answers_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QByteArray>("frames");
    QTest::addColumn<QByteArray>("answer");

    // Both the frames and the expected answer are given as hex text; an empty answer means the
    // line must stay silent. Rows that name no address range get projectors 1 to 16.
    auto row = [](const char* name, std::initializer_list<const char*> frames, const char* answer,
                  int first = 1, int last = 16) {
        QTest::newRow(name) << first << last << Concat(frames) << Hex(answer);
    };
    row("Adjust, offset 0", {"02 00 01 09 00 00 00 00 0A"}, "06");
    row("cursor up to 2, offset 1", {"02 01 03 22 01 01 01 01 24"}, "06");
    // Offset 3 is the first that works here. The plain values are address 2, command 51 and data
    // 1, 0, 0, 1: offset 0 leaves the address as 02, 1 turns the data 1 into 02, and 2 is itself
    // 02. Checksum: 02 + 51 + 01 + 01 = 55, plus 3 = 58.
    row("pause on at 2, offset 3", {"02 03 05 54 04 03 03 04 58"}, "06");
    row("any offset is taken off", {"02 10 11 19 10 10 10 10 1A"}, "06");
    row("bad checksum", {"02 00 01 09 00 00 00 00 0B"}, "15");
    row("address 17 absent", {"02 00 11 09 00 00 00 00 1A"}, "");
    row("address 0 absent", {"02 00 00 09 00 00 00 00 09"}, "");
    // The address decides before the checksum does: a damaged frame for a projector that is not
    // there gets silence, not 15.
    row("bad checksum to an absent address", {"02 00 11 09 00 00 00 00 00"}, "");
    row("below the address range", {"02 00 01 09 00 00 00 00 0A"}, "", 5, 8);
    row("inside the address range", {"02 00 05 09 00 00 00 00 0E"}, "06", 5, 8);
    row("bytes before a frame are ignored", {"41 06 15 00", kEnter}, "06");
    // The broken-off frame gets no answer of its own, neither 06 nor 15, so just the one 06 for
    // the complete frame comes back.
    row("a start byte starts over", {"02 00 01 09", kEnter}, "06");
    row("two frames in one chunk", {kEnter, kEnter}, "06 06");
    row("source record at power-up", {kReadSource}, "06 01 4A 11 51 03 A1 51");
    row("digit 3 selects source 3", {kDigit3, kReadSource}, "06 06 01 4A 11 51 03 A1 51");
    // Digit 9 is acknowledged but only remembered; a 3 directly after it makes 93. The four frames
    // give three bare 06 and then 06 with the record.
    row("digits 9 and 3 select source 93", {kDigit9, kDigit3, kReadSource},
        "06 06 06 01 4A 31 71 5D C1 0B");
    row("93 and back to 3", {kDigit9, kDigit3, kDigit3, kReadSource},
        "06 06 06 06 01 4A 11 51 03 A1 51");
    row("9 alone selects nothing", {kDigit9, kReadSource}, "06 06 01 4A 11 51 03 A1 51");
    // Another accepted digit or key between 9 and 3 drops the remembered 9, so the 3 stands alone
    // and selects source 3.
    row("9, 5, 3 selects source 3", {kDigit9, kDigit5, kDigit3, kReadSource},
        "06 06 06 06 01 4A 11 51 03 A1 51");
    row("9, Enter, 3 selects source 3", {kDigit9, kEnter, kDigit3, kReadSource},
        "06 06 06 06 01 4A 11 51 03 A1 51");
    // A frame refused for its checksum has no effect at all, so the 9 before it is still
    // remembered and the 3 completes 93.
    row("bad frame between 9 and 3", {kDigit9, "02 00 01 07 00 00 00 00 00", kDigit3, kReadSource},
        "06 15 06 06 01 4A 31 71 5D C1 0B");
    row("read a colour value", {kReadRedGain}, "06 01 7A 39 00 19 00 CD");
    row("step up and read", {kRedGainUp, kReadRedGain}, "06 06 01 7A 39 00 1A 00 CE");
    row("step down and read", {kRedGainDown, kReadRedGain}, "06 06 01 7A 39 00 18 00 CC");
    // An id without a value is not refused: it reads as 0, and a step on it is acknowledged like
    // one on a known id.
    row("read an unknown value id", {"02 00 01 7A 40 00 00 00 BB"}, "06 01 7A 40 00 00 00 BB");
    row("step an unknown value id", {"02 00 01 79 40 00 01 00 BB"}, "06");
}

void TestSimLine::answers()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QByteArray, frames);
    QFETCH(QByteArray, answer);

    // The answer is returned by Receive itself, so no waiting or event loop is needed. Both sides
    // are compared as spaced hex so that a failure prints readable bytes.
    ProjectorLine line(first, last, {});
    QCOMPARE(line.Receive(frames).toHex(' '), answer.toHex(' '));
}

// Feeds the same bytes once as one chunk and once singly. The parser has to keep a half-received
// frame between calls to Receive for both to agree.
void TestSimLine::answersDoNotDependOnHowBytesArrive()
{
    const QByteArray frames = Concat({kDigit9, kDigit3, kReadSource, kReadRedGain});
    const QByteArray whole = ProjectorLine(1, 16, {}).Receive(frames);

    ProjectorLine line(1, 16, {});
    QByteArray byteByByte;
    for (const char b : frames)
        byteByByte += line.Receive(QByteArray(1, b));
    QCOMPARE(byteByByte.toHex(' '), whole.toHex(' '));
    // The two runs could agree and both be wrong, so the whole answer is also held against bytes
    // written out by hand.
    QCOMPARE(whole.toHex(' '),
             Hex("06 06 06 01 4A 31 71 5D C1 0B 06 01 7A 39 00 19 00 CD").toHex(' '));
}

void TestSimLine::readBlockAnswersRecordBlockAndChecksum()
{
    ProjectorLine line(1, 16, {});
    QByteArray block(240, '\0');
    for (int i = 0; i < 240; ++i)
        block[i] = char(i);
    // Puts the block straight into the projector, so the read is tested without relying on the
    // block write. Source 3 is the one selected at power-up and therefore the one the read command
    // returns.
    line.Find(1)->SetBlock(3, block);

    // The record, the 240 bytes, and their sum (0 + 1 + ... + 239 = 28680 = 0x7008).
    const QByteArray expected = Hex("06 01 72 11 51 03 A1 79") + block + Hex("08");
    QCOMPARE(line.Receive(Hex(kReadBlock)).toHex(' '), expected.toHex(' '));
}

void TestSimLine::blockWriteInTwoPieces_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("240 zeros, offset 0")
        << Hex(kZeroBlockHead) << ZeroBlockData() << QByteArray(240, '\0');
    // If the offset were not taken off, 05 would be stored instead of 02; if a raw 02 were on the
    // line, it would be taken for the start of a new frame.
    QTest::newRow("240 start bytes, offset 3")
        << Hex(kTwosBlockHead) << TwosBlockData() << QByteArray(240, '\x02');
}

void TestSimLine::blockWriteInTwoPieces()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, stored);

    ProjectorLine line(1, 16, {});
    QSignalSpy storedSpy(&line, &ProjectorLine::BlockStored);
    // The head is acknowledged on its own, before any data, and stores nothing yet.
    QCOMPARE(line.Receive(head).toHex(' '), QByteArray("06"));
    QCOMPARE(storedSpy.count(), 0);
    // The data piece in uneven parts: only its last byte completes it.
    QCOMPARE(line.Receive(data.first(1)), QByteArray());
    // With this part all 240 block bytes have arrived and just the checksum is missing, so there
    // must still be no answer.
    QCOMPARE(line.Receive(data.mid(1, 239)), QByteArray());
    QCOMPARE(line.Receive(data.mid(240)).toHex(' '), QByteArray("06"));

    QCOMPARE(storedSpy.count(), 1);
    // The signal carries the address first and then the source.
    QCOMPARE(storedSpy.at(0), (QVariantList{1, 3}));
    QCOMPARE(line.Find(1)->Block(3), stored);
    // Read back: the record, the block and its sum.
    const QByteArray readBack = line.Receive(Hex(kReadBlock));
    // The block begins after 8 bytes, the 06 and the seven-byte record, and one checksum byte
    // follows it: 249 bytes in all.
    QCOMPARE(readBack.mid(8, 240), stored);
    QCOMPARE(readBack.size(), 1 + 7 + 240 + 1);
}

void TestSimLine::blockWriteGoesToTheCurrentSource()
{
    ProjectorLine line(1, 16, {});
    // Held by value, so that a write to the projector's block cannot change the copy it is later
    // compared with.
    const QByteArray source3 = line.Find(1)->Block(3);
    QSignalSpy storedSpy(&line, &ProjectorLine::BlockStored);

    // The head carries no source number: the block goes to whatever source the digits selected
    // before it. Hence four 06, for two digits, the head and the data.
    QCOMPARE(line.Receive(Concat({kDigit9, kDigit3, kZeroBlockHead}) + ZeroBlockData()).toHex(' '),
             QByteArray("06 06 06 06"));
    QCOMPARE(storedSpy.at(0), (QVariantList{1, 93}));
    QCOMPARE(line.Find(1)->Block(93), QByteArray(240, '\0'));
    QCOMPARE(line.Find(1)->Block(3), source3);
}

void TestSimLine::blockWriteWithBadDataChecksumIsRefused()
{
    ProjectorLine line(1, 16, {});
    const QByteArray before = line.Find(1)->Block(3);
    QSignalSpy storedSpy(&line, &ProjectorLine::BlockStored);
    QByteArray data = ZeroBlockData();
    // Index 240 is the checksum byte behind the block, which has to be 00 for a block of zeros at
    // offset 0.
    data[240] = 0x01;

    QCOMPARE(line.Receive(Hex(kZeroBlockHead) + data).toHex(' '), QByteArray("06 15"));
    QCOMPARE(storedSpy.count(), 0);
    QCOMPARE(line.Find(1)->Block(3), before);
    // The line goes on with the next frame.
    QCOMPARE(line.Receive(Hex(kEnter)).toHex(' '), QByteArray("06"));
}

void TestSimLine::startByteAbandonsDataPiece()
{
    ProjectorLine line(1, 16, {});
    const QByteArray before = line.Find(1)->Block(3);
    QSignalSpy storedSpy(&line, &ProjectorLine::BlockStored);

    QCOMPARE(line.Receive(Hex(kZeroBlockHead) + QByteArray(100, '\0')).toHex(' '),
             QByteArray("06"));
    // A frame cuts in; the rest of the old piece that follows it is no frame and is ignored.
    QCOMPARE(line.Receive(Hex(kEnter)).toHex(' '), QByteArray("06"));
    // 141 is what was left of the 241-byte piece after the first 100. Had the old piece still been
    // open, these bytes would have completed it and stored a block.
    QCOMPARE(line.Receive(QByteArray(141, '\0')), QByteArray());
    QCOMPARE(storedSpy.count(), 0);
    QCOMPARE(line.Find(1)->Block(3), before);
    QCOMPARE(line.Receive(Hex(kEnter)).toHex(' '), QByteArray("06"));
}

void TestSimLine::dataPieceWithoutHeadIsIgnored()
{
    ProjectorLine line(1, 16, {});
    QSignalSpy storedSpy(&line, &ProjectorLine::BlockStored);
    // The bytes are 05 and E3, so there is no start byte among them that could open a frame.
    QCOMPARE(line.Receive(TwosBlockData()), QByteArray());
    QCOMPARE(storedSpy.count(), 0);
}

void TestSimLine::colourValueStopsAtItsLimits()
{
    ProjectorLine line(1, 16, {});
    // The value starts at 25 (0x19), so 102 steps reach the upper limit of 127, and 127 steps down
    // from there reach 0. In both directions 200 steps go well past the limit, where the value
    // must stay put and not wrap.
    for (int i = 0; i < 200; ++i)
        line.Receive(Hex(kRedGainUp));
    QCOMPARE(line.Receive(Hex(kReadRedGain)).toHex(' '), QByteArray("06 01 7a 39 00 7f 00 33"));
    for (int i = 0; i < 200; ++i)
        line.Receive(Hex(kRedGainDown));
    QCOMPARE(line.Receive(Hex(kReadRedGain)).toHex(' '), QByteArray("06 01 7a 39 00 00 00 b4"));
}

void TestSimLine::switchesPauseAndText()
{
    ProjectorLine line(1, 16, {});
    // A reference, not a copy, so each check below sees the state the last frame left behind.
    const Sim::Projector& two = *line.Find(2);
    QVERIFY(!two.Paused() && !two.TextShown());

    // Pause on (offset 3), text on, pause off, each acknowledged.
    QCOMPARE(line.Receive(Hex("02 03 05 54 04 03 03 04 58")).toHex(' '), QByteArray("06"));
    QVERIFY(two.Paused() && !two.TextShown());
    QCOMPARE(line.Receive(Hex("02 03 05 54 09 03 03 04 5D")).toHex(' '), QByteArray("06"));
    QVERIFY(two.Paused() && two.TextShown());
    QCOMPARE(line.Receive(Hex("02 03 05 54 04 03 03 03 57")).toHex(' '), QByteArray("06"));
    QVERIFY(!two.Paused() && two.TextShown());
    // The frames were addressed to projector 2; projector 1 must not have followed them.
    QVERIFY(!line.Find(1)->Paused());
}

void TestSimLine::powerUpContentDiffersAndHoldsStartByte()
{
    ProjectorLine line(1, 16, {});
    // The sets drop duplicates, so their final sizes show whether any two entries were equal: 16
    // projectors with 2 sources each must leave 32.
    QSet<QByteArray> blocks;
    QSet<quint32> records;
    for (int address = 1; address <= 16; ++address) {
        const Sim::Projector& p = *line.Find(address);
        QCOMPARE(p.CurrentSource(), 3);
        for (const int source : {3, 93}) {
            const QByteArray& block = p.Block(source);
            QCOMPARE(block.size(), 240);
            // A block that holds 02 cannot be written back at offset 0, since the 02 would cut the
            // data piece short.
            QVERIFY2(block.contains('\x02'), qPrintable(QString("%1/%2").arg(address).arg(source)));
            blocks.insert(block);
            const Sim::SourceRecord r = p.Record(source);
            QCOMPARE(int(r.Dat3), source);
            // Dat3 is left out of the key because it is the source number and would by itself make
            // sources 3 and 93 differ. For source 3 of projector 1 the key is 0x1151A1.
            records.insert(quint32(r.Dat1) << 16 | quint32(r.Dat2) << 8 | r.Dat4);
        }
        for (std::uint8_t id = 0x39; id <= 0x3E; ++id)
            QVERIFY(p.ColourValue(id) >= 0 && p.ColourValue(id) <= 127);
    }
    QCOMPARE(blocks.size(), 32);
    QCOMPARE(records.size(), 32);
}

// The rates used are just 0 and 1, so a fault either happens every time or not at all, and the
// exact answer can be given whatever the seed.
void TestSimLine::faults_data()
{
    QTest::addColumn<double>("nakRate");
    QTest::addColumn<double>("loseAckRate");
    QTest::addColumn<double>("corruptRate");
    QTest::addColumn<QList<int>>("silent");
    QTest::addColumn<QByteArray>("frames");
    QTest::addColumn<QByteArray>("answer");

    const QList<int> none;
    const QByteArray record3 = Hex(kRecordSource3);
    QTest::newRow("NAK instead of ACK and record")
        << 1.0 << 0.0 << 0.0 << none << Hex(kReadSource) << Hex("15");
    QTest::newRow("lost ACK, the record follows")
        << 0.0 << 1.0 << 0.0 << none << Hex(kReadSource) << record3;
    QTest::newRow("lost NAK") << 0.0 << 1.0 << 0.0 << none << Hex("02 00 01 09 00 00 00 00 00")
                              << QByteArray();
    // Corruption inverts the record's checksum byte: 51 becomes AE, as 51 + AE = FF. The bytes
    // before it arrive intact.
    QTest::newRow("corrupted source record")
        << 0.0 << 0.0 << 1.0 << none << Hex(kReadSource) << Hex("06 01 4A 11 51 03 A1 AE");
    QTest::newRow("corrupted value record")
        << 0.0 << 0.0 << 1.0 << none << Hex(kReadRedGain) << Hex("06 01 7A 39 00 19 00 32");
    QTest::newRow("corruption leaves a plain ACK alone")
        << 0.0 << 0.0 << 1.0 << none << Hex(kEnter) << Hex("06");
    // A silent projector sends no 15 either, so the second frame, with its bad checksum, is met
    // with silence too.
    QTest::newRow("silent projector")
        << 0.0 << 0.0 << 0.0 << QList<int>{1, 7}
        << Concat({kReadSource, "02 00 01 07 00 00 00 00 00"}) << QByteArray();
    QTest::newRow("the others still answer")
        << 0.0 << 0.0 << 0.0 << QList<int>{7} << Hex(kReadSource) << Hex("06") + record3;
    QTest::newRow("rates 0 change nothing")
        << 0.0 << 0.0 << 0.0 << none << Concat({kDigit9, kDigit3, kReadSource})
        << Hex("06 06 06") + Hex(kRecordSource93);
}

void TestSimLine::faults()
{
    QFETCH(double, nakRate);
    QFETCH(double, loseAckRate);
    QFETCH(double, corruptRate);
    QFETCH(QList<int>, silent);
    QFETCH(QByteArray, frames);
    QFETCH(QByteArray, answer);

    FaultSettings faults;
    faults.NakRate = nakRate;
    faults.LoseAckRate = loseAckRate;
    faults.CorruptRate = corruptRate;
    faults.Silent = QSet<int>(silent.begin(), silent.end());
    ProjectorLine line(1, 16, faults);
    QCOMPARE(line.Receive(frames).toHex(' '), answer.toHex(' '));
}

void TestSimLine::corruptionTouchesOnlyTheRecord()
{
    FaultSettings faults;
    faults.CorruptRate = 1;
    ProjectorLine line(1, 16, faults);
    // 240 * 0x10 = 0xF00, so the block's own sum is 00. Had corruption reached that sum as well,
    // the answer would end in FF; just the record's 79 turns into 86.
    const QByteArray block(240, '\x10'); // sum 0x00
    line.Find(1)->SetBlock(3, block);

    const QByteArray expected = Hex("06 01 72 11 51 03 A1 86") + block + Hex("00");
    QCOMPARE(line.Receive(Hex(kReadBlock)).toHex(' '), expected.toHex(' '));
}

void TestSimLine::noiseFollowsAnAnswer_data()
{
    QTest::addColumn<QByteArray>("frames");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("after an ACK") << Hex(kEnter) << Hex("06");
    QTest::newRow("after a record") << Hex(kReadSource) << Hex("06") + Hex(kRecordSource3);
    QTest::newRow("not where nothing answers")
        << Hex("02 00 11 09 00 00 00 00 1A") << QByteArray(); // address 17
}

// The answer comes whole, and a burst of random bytes after it.
void TestSimLine::noiseFollowsAnAnswer()
{
    QFETCH(QByteArray, frames);
    QFETCH(QByteArray, answer);
    FaultSettings faults;
    faults.NoiseRate = 1;
    ProjectorLine line(1, 16, faults);
    const QByteArray received = line.Receive(frames);
    QCOMPARE(received.first(answer.size()).toHex(' '), answer.toHex(' '));
    // Whatever exceeds the expected answer counts as noise. Its bytes are random, so its length
    // alone is checked: at least one byte after an answer, none where no projector answered.
    const qsizetype noise = received.size() - answer.size();
    QVERIFY2(answer.isEmpty() ? noise == 0 : noise >= 1 && noise <= FaultSettings::kMaxNoiseBytes,
             received.toHex(' '));
}

void TestSimLine::nakRefusesWhatItAnswers()
{
    FaultSettings faults;
    faults.NakRate = 1;
    ProjectorLine line(1, 16, faults);
    const QByteArray before = line.Find(1)->Block(3);
    QSignalSpy storedSpy(&line, &ProjectorLine::BlockStored);

    // Refused digits select nothing; a refused head takes no data piece.
    QCOMPARE(line.Receive(Concat({kDigit9, kDigit3})).toHex(' '), QByteArray("15 15"));
    QCOMPARE(line.Find(1)->CurrentSource(), 3);
    // After the refused head the 241 data bytes belong to nothing and hold no start byte, so a
    // single 15 comes back, not a second one for the data.
    QCOMPARE(line.Receive(Hex(kZeroBlockHead) + ZeroBlockData()).toHex(' '), QByteArray("15"));
    QCOMPARE(storedSpy.count(), 0);
    QCOMPARE(line.Find(1)->Block(3), before);
}

void TestSimLine::nakBlockDataRefusesOnlyTheData()
{
    FaultSettings faults;
    faults.NakBlockData = true;
    ProjectorLine line(1, 16, faults);
    const QByteArray before = line.Find(1)->Block(93);
    QSignalSpy storedSpy(&line, &ProjectorLine::BlockStored);

    // The digits and the head are taken; the data is refused and the block kept.
    QCOMPARE(line.Receive(Concat({kDigit9, kDigit3, kZeroBlockHead}) + ZeroBlockData()).toHex(' '),
             QByteArray("06 06 06 15"));
    QCOMPARE(line.Find(1)->CurrentSource(), 93);
    QCOMPARE(storedSpy.count(), 0);
    QCOMPARE(line.Find(1)->Block(93), before);
    // The first byte alone is checked: the line must be ready for a new command after the refusal.
    QCOMPARE(line.Receive(Hex(kReadSource)).toHex(' ').left(2), QByteArray("06"));
}

void TestSimLine::lostAcknowledgementStillCarriesOut()
{
    FaultSettings faults;
    faults.LoseAckRate = 1;
    ProjectorLine line(1, 16, faults);
    QSignalSpy storedSpy(&line, &ProjectorLine::BlockStored);

    // All four answers are lost, yet the selection and the block write take effect. Silence
    // therefore does not tell a sender that its command was not carried out.
    QCOMPARE(line.Receive(Concat({kDigit9, kDigit3, kTwosBlockHead}) + TwosBlockData()),
             QByteArray());
    QCOMPARE(line.Find(1)->CurrentSource(), 93);
    QCOMPARE(storedSpy.count(), 1);
    QCOMPARE(line.Find(1)->Block(93), QByteArray(240, '\x02'));
}

void TestSimLine::faultRatesFollowTheSeed()
{
    // Builds a new line on each call, so its random sequence starts afresh from the seed.
    auto run = [](quint32 seed) {
        FaultSettings faults;
        faults.NakRate = 0.5;
        faults.Seed = seed;
        ProjectorLine line(1, 16, faults);
        QByteArray answers;
        for (int i = 0; i < 200; ++i)
            answers += line.Receive(Hex(kEnter));
        return answers;
    };
    const QByteArray first = run(7);
    QCOMPARE(first.size(), 200);
    const qsizetype naks = first.count('\x15');
    // At rate 0.5 about 100 of 200 are expected, with a standard deviation of about 7. The bounds
    // lie 40 away, more than five deviations, so a sound generator practically never misses them
    // whatever the seed.
    QVERIFY2(naks > 60 && naks < 140, qPrintable(QString::number(naks)));
    // Together with the size of 200 this shows that each Enter got exactly one byte, either 06 or
    // 15.
    QCOMPARE(first.count('\x06') + naks, 200);
    QCOMPARE(run(7), first);
    QVERIFY(run(8) != first);
}

// Runs without an application object or event loop, which works because the line answers, and the
// spies count, during the call to Receive.
QTEST_APPLESS_MAIN(TestSimLine)
#include "test_sim_line.moc"
