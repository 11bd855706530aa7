#include "UBarco.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace UBarco;

namespace
{

Byte Sum(const QByteArray& bytes)
{
    int sum = 0;
    for (const char c : bytes)
        sum += Byte(c);
    return Byte(sum);
}

QByteArray Bytes(std::initializer_list<Byte> values)
{
    QByteArray bytes;
    for (const Byte b : values)
        bytes.append(char(b));
    return bytes;
}

// The plain bytes that a frame carries after its offset byte: address, command, four data bytes
// and their sum, then for a block-write frame the block and its sum.
QByteArray PlainHead(Byte addr, Byte cmd, Byte dat1, Byte dat2, Byte dat3, Byte dat4)
{
    QByteArray head = Bytes({addr, cmd, dat1, dat2, dat3, dat4});
    head.append(char(Sum(head)));
    return head;
}

QByteArray PlainBlockWrite(Byte addr, Byte cmd, Byte dat1, Byte dat2, Byte dat3, Byte dat4,
                           const QByteArray& block)
{
    return PlainHead(addr, cmd, dat1, dat2, dat3, dat4) + block + char(Sum(block));
}

// What is wrong with a frame that must carry the given plain bytes; empty when it is right.
// The frame is 0x02, K, then every plain byte plus K; 0x02 stands nowhere after the start byte;
// and K is the smallest such value: for every smaller k, k itself or some plain byte plus k is
// 0x02.
QString FrameFault(const QByteArray& frame, const QByteArray& plain)
{
    if (frame.size() != plain.size() + 2)
        return QStringLiteral("size %1").arg(frame.size());
    if (Byte(frame[0]) != 0x02)
        return QStringLiteral("start byte");
    const Byte k = Byte(frame[1]);
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (Byte(frame[i + 2]) != Byte(Byte(plain[i]) + k))
            return QStringLiteral("byte %1 with K %2").arg(i + 2).arg(k);
    }
    for (qsizetype i = 1; i < frame.size(); ++i) {
        if (Byte(frame[i]) == 0x02)
            return QStringLiteral("0x02 at %1").arg(i);
    }
    for (int smaller = 0; smaller < k; ++smaller) {
        const bool refused =
            smaller == 0x02 || std::any_of(plain.begin(), plain.end(), [smaller](char c) {
                return Byte(Byte(c) + smaller) == 0x02;
            });
        if (!refused)
            return QStringLiteral("K %1 chosen, %2 would do").arg(k).arg(smaller);
    }
    return {};
}

// Values that come near 0x02 under small offsets half of the time, so that the sweeps meet
// frames that need a search for K.
Byte NearOffsetValue(QRandomGenerator& random)
{
    return random.bounded(2) ? Byte(2 - random.bounded(10)) : Byte(random.bounded(256));
}

QByteArray RandomBlock(QRandomGenerator& random)
{
    QByteArray block(BlockSize, '\0');
    for (char& c : block)
        c = char(random.bounded(256));
    return block;
}

// The value that rules out the offset k: v + k = 0x02.
Byte Refusing(int k)
{
    return Byte(2 - k);
}

// A block whose 240 bytes rule out every offset from 0 to 241 but two: 2, which the offset byte
// rules out itself, and one chosen at random. K is that one unless the head rules it out too.
QByteArray CrowdedBlock(QRandomGenerator& random)
{
    QList<int> offsets;
    for (int k = 0; k <= 241; ++k) {
        if (k != 0x02)
            offsets << k;
    }
    offsets.removeAt(random.bounded(int(offsets.size())));
    std::shuffle(offsets.begin(), offsets.end(), random);
    QByteArray block;
    for (const int k : offsets)
        block.append(char(Refusing(k)));
    return block;
}

struct BlockWriteArgs {
    Byte addr = 0;
    Byte dat[4] = {};
    QByteArray block;
};

// Arguments whose frame needs the largest offset, K = 249: the 248 plain bytes rule out every
// offset from 0 to 248 but 2, each a different one, and the offset byte rules out 2 itself. The
// plain bytes are then exactly the values Refusing(k); what is left to choose is which of them
// are the four data bytes, the header checksum S and the data checksum D so that the sums hold.
BlockWriteArgs LargestOffsetArgs(QRandomGenerator& random)
{
    BlockWriteArgs args;
    args.addr = 1;
    QList<Byte> pool;
    int total = 0;
    for (int k = 0; k <= 248; ++k) {
        if (k != 0x02) {
            pool << Refusing(k);
            total += Refusing(k);
        }
    }
    pool.removeOne(args.addr);
    pool.removeOne(Cmd::WriteBlock);
    // Every plain byte is in the pool, and they add up to 2 S + 2 D.
    for (const Byte s : pool) {
        for (const Byte d : pool) {
            if (s == d || Byte(2 * (s + d)) != Byte(total))
                continue;
            QList<Byte> rest = pool;
            rest.removeOne(s);
            rest.removeOne(d);
            const Byte datSum = Byte(s - args.addr - Cmd::WriteBlock);
            for (qsizetype a = 0; a < rest.size(); ++a) {
                for (qsizetype b = a + 1; b < rest.size(); ++b) {
                    for (qsizetype c = b + 1; c < rest.size(); ++c) {
                        const Byte last = Byte(datSum - rest[a] - rest[b] - rest[c]);
                        if (last == rest[a] || last == rest[b] || last == rest[c] ||
                            !rest.contains(last))
                            continue;
                        const Byte dats[4] = {rest[a], rest[b], rest[c], last};
                        std::copy(dats, dats + 4, args.dat);
                        for (const Byte dat : dats)
                            rest.removeOne(dat);
                        std::shuffle(rest.begin(), rest.end(), random);
                        for (const Byte value : rest)
                            args.block.append(char(value));
                        return args;
                    }
                }
            }
        }
    }
    return args;
}

} // namespace

class TestUBarco : public QObject
{
    Q_OBJECT
private slots:
    void commandFrames_data();
    void commandFrames();
    void helpersAreCommandFrames();
    void commandFrameSweep();

    void blockWriteFrames_data();
    void blockWriteFrames();
    void blockWriteSweep_data();
    void blockWriteSweep();
    void blockWriteLargestOffset();
    void blockWriteTakesExactlyOneBlock_data();
    void blockWriteTakesExactlyOneBlock();

    void valueToPercent_data();
    void valueToPercent();
    void valueToPercentEveryValue();

    void codes_data();
    void codes();
};

void TestUBarco::commandFrames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("Adjust, K 0") << BuildCommand(1, Cmd::KeyAdjust, 0, 0, 0, 0)
                                 << QByteArray::fromHex("02 00 01 09 00 00 00 00 0A");
    QTest::newRow("address refuses K 0") << BuildCommand(2, Cmd::KeyCursorUp, 0, 0, 0, 0)
                                         << QByteArray::fromHex("02 01 03 22 01 01 01 01 24");
    QTest::newRow("offset byte refuses K 2")
        << BuildSwitch(2, SwitchFunction::Pause, SwitchState::On)
        << QByteArray::fromHex("02 03 05 54 04 03 03 04 58");
    QTest::newRow("checksum refuses K 0") << BuildCommand(1, Cmd::KeyAdjust, 0xF8, 0, 0, 0)
                                          << QByteArray::fromHex("02 03 04 0C FB 03 03 03 05");
    QTest::newRow("bytes wrap past 0xFF") << BuildCommand(2, Cmd::KeyAdjust, 0x01, 0xFF, 0xFD, 0)
                                          << QByteArray::fromHex("02 04 06 0D 05 03 01 04 0C");
    // 2 is refused by the offset byte, 0 and 1 by address and command, 3 to 6 by the data and the
    // checksum. No command frame needs more: for K 8 its seven plain bytes would have to be
    // 02 01 FF FE FD FC FB in some order, one of them the sum of the other six, and none is.
    QTest::newRow("largest offset, K 7") << BuildCommand(2, 0x01, 0x01, 0xFF, 0xFE, 0xFC)
                                         << QByteArray::fromHex("02 07 09 08 08 06 05 03 04");
    QTest::newRow("pause off") << BuildSwitch(5, SwitchFunction::Pause, SwitchState::Off)
                               << QByteArray::fromHex("02 00 05 51 01 00 00 00 57");
    QTest::newRow("text on") << BuildSwitch(1, SwitchFunction::OnScreenText, SwitchState::On)
                             << QByteArray::fromHex("02 00 01 51 06 00 00 01 59");
    QTest::newRow("red gain up") << BuildStep(1, ValueId::RedGain, Step::Up)
                                 << QByteArray::fromHex("02 00 01 79 39 00 01 00 B4");
    QTest::newRow("blue gain up, K 3") << BuildStep(2, ValueId::BlueGain, Step::Up)
                                       << QByteArray::fromHex("02 03 05 7C 3D 03 04 03 B9");
    QTest::newRow("green cut-off down") << BuildStep(16, ValueId::GreenCutOff, Step::Down)
                                        << QByteArray::fromHex("02 00 10 79 3E 00 FF 00 C6");
    QTest::newRow("read green gain") << BuildReadValue(3, ValueId::GreenGain)
                                     << QByteArray::fromHex("02 00 03 7A 3D 00 00 00 BA");
    QTest::newRow("read red gain, K 1")
        << BuildReadValue(2, ValueId::RedGain) << QByteArray::fromHex("02 01 03 7B 3A 01 01 01 B6");
}

void TestUBarco::commandFrames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    QCOMPARE(frame.toHex(' '), expected.toHex(' '));
}

void TestUBarco::helpersAreCommandFrames()
{
    QRandomGenerator random(51);
    for (int i = 0; i < 2000; ++i) {
        const Byte addr = NearOffsetValue(random);
        const Byte a = NearOffsetValue(random);
        const Byte b = NearOffsetValue(random);
        QCOMPARE(BuildSwitch(addr, a, b), BuildCommand(addr, 0x51, a, 0, 0, b));
        QCOMPARE(BuildStep(addr, a, b), BuildCommand(addr, 0x79, a, 0, b, 0));
        QCOMPARE(BuildReadValue(addr, a), BuildCommand(addr, 0x7A, a, 0, 0, 0));
    }
}

void TestUBarco::commandFrameSweep()
{
    QRandomGenerator random(1708);
    int largestOffset = 0;
    for (int i = 0; i < 100000; ++i) {
        Byte args[6];
        for (Byte& arg : args)
            arg = NearOffsetValue(random);
        const QByteArray frame = BuildCommand(args[0], args[1], args[2], args[3], args[4], args[5]);
        const QString fault =
            FrameFault(frame, PlainHead(args[0], args[1], args[2], args[3], args[4], args[5]));
        QVERIFY2(fault.isEmpty(), qPrintable(fault + " in " + frame.toHex(' ')));
        largestOffset = std::max(largestOffset, int(Byte(frame[1])));
    }
    QVERIFY(largestOffset <= 7);
    // The sweep reached frames that needed a long search.
    QVERIFY(largestOffset >= 6);
}

void TestUBarco::blockWriteFrames_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("zero block") << QByteArray(BlockSize, '\x00')
                                << QByteArray::fromHex("02 00 01 71 00 00 00 00 72") +
                                       QByteArray(BlockSize, '\x00') + '\x00';
    // The head takes the block's K 3, not the K 0 that its command frame alone would have.
    QTest::newRow("block of 0x02") << QByteArray(BlockSize, '\x02')
                                   << QByteArray::fromHex("02 03 04 74 03 03 03 03 75") +
                                          QByteArray(BlockSize, '\x05') + '\xE3';
}

void TestUBarco::blockWriteFrames()
{
    QFETCH(QByteArray, block);
    QFETCH(QByteArray, expected);
    QCOMPARE(BuildBlockWrite(1, Cmd::WriteBlock, 0, 0, 0, 0, block).toHex(' '),
             expected.toHex(' '));
}

void TestUBarco::blockWriteSweep_data()
{
    QTest::addColumn<bool>("crowded");
    QTest::addColumn<int>("smallestLargestOffset");
    QTest::newRow("random blocks") << false << 3;
    QTest::newRow("blocks that rule out all offsets to 241 but one") << true << 242;
}

void TestUBarco::blockWriteSweep()
{
    QFETCH(bool, crowded);
    QFETCH(int, smallestLargestOffset);
    QRandomGenerator random(crowded ? 249 : 240);
    int largestOffset = 0;
    for (int i = 0; i < 1000; ++i) {
        const Byte addr = Byte(random.bounded(1, 17));
        Byte dat[4];
        for (Byte& d : dat)
            d = NearOffsetValue(random);
        const QByteArray block = crowded ? CrowdedBlock(random) : RandomBlock(random);
        const QByteArray frame =
            BuildBlockWrite(addr, Cmd::WriteBlock, dat[0], dat[1], dat[2], dat[3], block);
        const QString fault = FrameFault(
            frame, PlainBlockWrite(addr, Cmd::WriteBlock, dat[0], dat[1], dat[2], dat[3], block));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        largestOffset = std::max(largestOffset, int(Byte(frame[1])));
    }
    QVERIFY(largestOffset >= smallestLargestOffset);
}

void TestUBarco::blockWriteLargestOffset()
{
    QRandomGenerator random(7);
    const BlockWriteArgs args = LargestOffsetArgs(random);
    QCOMPARE(args.block.size(), BlockSize);
    const QByteArray frame = BuildBlockWrite(args.addr, Cmd::WriteBlock, args.dat[0], args.dat[1],
                                             args.dat[2], args.dat[3], args.block);
    const QString fault =
        FrameFault(frame, PlainBlockWrite(args.addr, Cmd::WriteBlock, args.dat[0], args.dat[1],
                                          args.dat[2], args.dat[3], args.block));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(int(Byte(frame[1])), 249);
}

// A block of another length than 240 still gives a 250-byte frame: missing bytes are 0x00 and
// bytes beyond the 240th are not sent. A block holding every byte value would leave no offset
// free if all of it went into the frame.
void TestUBarco::blockWriteTakesExactlyOneBlock_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QByteArray>("sent");
    QByteArray everyValue;
    for (int b = 0; b < 256; ++b)
        everyValue.append(char(b));
    const QByteArray tenBytes = QByteArray::fromHex("01 02 03 04 05 06 07 08 09 0A");
    QTest::newRow("empty") << QByteArray() << QByteArray(BlockSize, '\0');
    QTest::newRow("ten bytes") << tenBytes
                               << tenBytes + QByteArray(BlockSize - tenBytes.size(), '\0');
    QTest::newRow("every byte value") << everyValue << everyValue.left(BlockSize);
    QTest::newRow("600 bytes") << everyValue + everyValue + tenBytes << everyValue.left(BlockSize);
}

void TestUBarco::blockWriteTakesExactlyOneBlock()
{
    QFETCH(QByteArray, block);
    QFETCH(QByteArray, sent);
    const QByteArray frame = BuildBlockWrite(3, Cmd::WriteBlock, 0x10, 0x20, 0x30, 0x40, block);
    QCOMPARE(frame.size(), BlockWriteFrameSize);
    QCOMPARE(frame, BuildBlockWrite(3, Cmd::WriteBlock, 0x10, 0x20, 0x30, 0x40, sent));
    const QString fault =
        FrameFault(frame, PlainBlockWrite(3, Cmd::WriteBlock, 0x10, 0x20, 0x30, 0x40, sent));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestUBarco::valueToPercent_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("percent");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("3") << 3 << 2;
    QTest::newRow("40, nearest to a half below") << 40 << 31;
    QTest::newRow("64") << 64 << 50;
    QTest::newRow("87, nearest to a half above") << 87 << 69;
    QTest::newRow("126") << 126 << 99;
    QTest::newRow("127") << 127 << 100;
    QTest::newRow("0x80, bit 7 ignored") << 0x80 << 0;
    QTest::newRow("0xFF, bit 7 ignored") << 0xFF << 100;
}

void TestUBarco::valueToPercent()
{
    QFETCH(int, value);
    QFETCH(int, percent);
    QCOMPARE(ValueToPercent(Byte(value)), percent);
}

void TestUBarco::valueToPercentEveryValue()
{
    for (int v = 0; v < 256; ++v) {
        const int low = v & 0x7F;
        QCOMPARE(ValueToPercent(Byte(v)), (200 * low + 127) / 254);
        QCOMPARE(ValueToPercent(Byte(v)), int(std::lround(low / 1.27)));
    }
}

// The codes that go on the line.
void TestUBarco::codes_data()
{
    QTest::addColumn<int>("constant");
    QTest::addColumn<int>("code");
    QTest::newRow("Enter") << int(Cmd::KeyEnter) << 0x07;
    QTest::newRow("Exit") << int(Cmd::KeyExit) << 0x08;
    QTest::newRow("Adjust") << int(Cmd::KeyAdjust) << 0x09;
    QTest::newRow("Text") << int(Cmd::KeyText) << 0x0D;
    QTest::newRow("Standby") << int(Cmd::KeyStandby) << 0x0E;
    for (int n = 0; n <= 9; ++n)
        QTest::addRow("digit %d", n) << int(Cmd::KeyDigit(n)) << 0x10 + n;
    QTest::newRow("digit 0 constant") << int(Cmd::KeyDigit0) << 0x10;
    QTest::newRow("digit 3 constant") << int(Cmd::KeyDigit3) << 0x13;
    QTest::newRow("digit 9 constant") << int(Cmd::KeyDigit9) << 0x19;
    QTest::newRow("cursor up") << int(Cmd::KeyCursorUp) << 0x21;
    QTest::newRow("cursor down") << int(Cmd::KeyCursorDown) << 0x22;
    QTest::newRow("cursor right") << int(Cmd::KeyCursorRight) << 0x23;
    QTest::newRow("cursor left") << int(Cmd::KeyCursorLeft) << 0x24;
    QTest::newRow("contrast up") << int(Cmd::ContrastUp) << 0x28;
    QTest::newRow("contrast down") << int(Cmd::ContrastDown) << 0x29;
    QTest::newRow("brightness up") << int(Cmd::BrightnessUp) << 0x2A;
    QTest::newRow("brightness down") << int(Cmd::BrightnessDown) << 0x2B;
    QTest::newRow("read source record") << int(Cmd::ReadSourceRecord) << 0x4A;
    QTest::newRow("switch") << int(Cmd::Switch) << 0x51;
    QTest::newRow("write block") << int(Cmd::WriteBlock) << 0x71;
    QTest::newRow("read block") << int(Cmd::ReadBlock) << 0x72;
    QTest::newRow("step value") << int(Cmd::StepValue) << 0x79;
    QTest::newRow("read value") << int(Cmd::ReadValue) << 0x7A;
    QTest::newRow("pause") << int(SwitchFunction::Pause) << 1;
    QTest::newRow("on-screen text") << int(SwitchFunction::OnScreenText) << 6;
    QTest::newRow("off") << int(SwitchState::Off) << 0;
    QTest::newRow("on") << int(SwitchState::On) << 1;
    QTest::newRow("red gain") << int(ValueId::RedGain) << 0x39;
    QTest::newRow("blue gain") << int(ValueId::BlueGain) << 0x3A;
    QTest::newRow("red cut-off") << int(ValueId::RedCutOff) << 0x3B;
    QTest::newRow("blue cut-off") << int(ValueId::BlueCutOff) << 0x3C;
    QTest::newRow("green gain") << int(ValueId::GreenGain) << 0x3D;
    QTest::newRow("green cut-off") << int(ValueId::GreenCutOff) << 0x3E;
    QTest::newRow("step up") << int(Step::Up) << 0x01;
    QTest::newRow("step down") << int(Step::Down) << 0xFF;
}

void TestUBarco::codes()
{
    QFETCH(int, constant);
    QFETCH(int, code);
    QCOMPARE(constant, code);
}

QTEST_APPLESS_MAIN(TestUBarco)
#include "test_ubarco.moc"
