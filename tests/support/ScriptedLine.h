#pragma once

// A line of scripted projectors for block tests. Every projector acknowledges every frame sent to
// it, switches its source on the digit keys, answers "read source" with its source record and
// "read block" with the block it keeps for that source, and keeps a block written to it. Answers
// are held until the test delivers them, as the real line delivers them between handlers: in one
// chunk, or cut after each acknowledgement where the test says so. Faults are set per projector
// and source.

#include "AnswerBytes.h"
#include "FakeCommPortDriver.h"

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QSet>

class ScriptedLine : public FakeCommPortDriver
{
public:
    using Key = QPair<int, int>; // projector address, source

    // The blocks the projectors keep, by address and source; missing ones read as 240 x 0x00.
    QMap<Key, QByteArray> blocks;
    // Faults.
    QSet<Key> rejectWrite;       // the block data of a write is answered with NAK
    QSet<Key> rejectWriteHead;   // the head of a write is answered with NAK, and its data too
    // The head of a write is answered with NAK, and its data, which the projector then does not
    // expect, with nothing.
    QSet<Key> rejectWriteHeadOnly;
    QSet<Key> corruptBlock;      // a block answer carries a wrong data checksum
    QSet<int> silentProjectors;  // these addresses answer nothing at all
    QSet<int> muteSourceRecords; // these addresses acknowledge "read source" but send no record
    QSet<int> refusingProjectors; // these addresses refuse every frame with NAK
    QSet<Key> strayBeforeDataAck; // a stray byte 0x41 comes before the answer to a write's data
    // The bytes after an acknowledgement (a record, a block answer) come in a later chunk than the
    // acknowledgement, as from a projector that takes its time over them.
    bool splitAfterAcknowledgement = false;

    // The source record's parameters Dat1, Dat2 and Dat4 of a projector; Dat3 is the source.
    static quint8 Dat1(int addr) { return quint8(0x10 + addr); }
    static constexpr quint8 Dat2 = 0x5A;
    static constexpr quint8 Dat4 = 0xC3;

    static QByteArray Block(int seed)
    {
        QByteArray block(240, '\0');
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((seed * 37 + i * 11) & 0xFF);
        return block;
    }

    void Write(const QByteArray& bytes) override
    {
        if (!IsOpen())
            return;
        FakeCommPortDriver::Write(bytes);
        if (writeHead.isEmpty())
            Command(bytes);
        else
            BlockData(bytes);
    }

    bool HasAnswers() const { return !answers.isEmpty(); }
    // Hands the held answers to the window in one chunk, up to the next cut.
    void Deliver()
    {
        const qsizetype end = cuts.isEmpty() ? answers.size() : cuts.takeFirst();
        const QByteArray chunk = answers.left(end);
        answers.remove(0, end);
        for (qsizetype& cut : cuts)
            cut -= end;
        if (!chunk.isEmpty())
            Receive(chunk);
    }

    int Source(int addr) const { return sources.value(addr, 0); }
    void SetSource(int addr, int source) { sources[addr] = source; }

private:
    static constexpr char Ack = 0x06;
    static constexpr char Nak = 0x15;

    QByteArray answers;
    QList<qsizetype> cuts; // where a chunk of answers ends, counted from the start of answers
    QByteArray writeHead; // plain head of a block write whose data is still to come
    bool headRefused = false;
    QMap<int, int> sources;
    QMap<int, int> digits; // the last digit key per projector

    // The plain bytes of a frame: every byte after the offset byte, minus the offset.
    static QByteArray Plain(const QByteArray& frame, int from)
    {
        const auto offset = quint8(frame[1]);
        QByteArray plain;
        for (int i = from; i < frame.size(); ++i)
            plain.append(char(quint8(frame[i]) - offset));
        return plain;
    }

    void Command(const QByteArray& frame)
    {
        const QByteArray plain = Plain(frame, 2); // addr, cmd, dat1..dat4, checksum
        const int addr = quint8(plain[0]);
        const int cmd = quint8(plain[1]);
        if (silentProjectors.contains(addr))
            return;
        if (refusingProjectors.contains(addr)) {
            answers.append(Nak);
            return;
        }
        answers.append(Ack);
        if (splitAfterAcknowledgement)
            cuts.append(answers.size());
        switch (cmd) {
        case 0x13: // digit 3: "3", or "93" after a 9
            sources[addr] = digits.value(addr) == 9 ? 93 : 3;
            digits[addr] = 3;
            break;
        case 0x19:
            digits[addr] = 9;
            break;
        case 0x4A:
            if (!muteSourceRecords.contains(addr))
                answers.append(
                    AnswerBytes::Record(addr, 0x4A, Dat1(addr), Dat2, quint8(Source(addr)), Dat4));
            break;
        case 0x72: {
            const Key key(addr, Source(addr));
            const QByteArray block = blocks.value(key, QByteArray(240, '\0'));
            answers.append(AnswerBytes::BlockAnswer(
                AnswerBytes::Record(addr, 0x72, quint8(plain[2]), quint8(plain[3]),
                                    quint8(plain[4]), quint8(plain[5])),
                block));
            if (corruptBlock.contains(key))
                answers.back() = char(answers.back() + 1);
            break;
        }
        case 0x71:
            writeHead = plain;
            headRefused = rejectWriteHead.contains({addr, Source(addr)}) ||
                          rejectWriteHeadOnly.contains({addr, Source(addr)});
            if (headRefused)
                answers.back() = Nak;
            break;
        default:
            break;
        }
    }

    void BlockData(const QByteArray& frame)
    {
        // The data piece has no start byte: its offset is the head's, kept in the head frame.
        const int addr = quint8(writeHead[0]);
        const QByteArray head = written.value(written.size() - 2);
        const auto offset = quint8(head[1]);
        QByteArray data;
        for (char b : frame)
            data.append(char(quint8(b) - offset));
        writeHead.clear();
        const Key key(addr, Source(addr));
        if (rejectWriteHeadOnly.contains(key))
            return;
        if (strayBeforeDataAck.contains(key))
            answers.append('\x41');
        if (headRefused || rejectWrite.contains(key)) {
            answers.append(Nak);
            return;
        }
        blocks[key] = data.left(240);
        answers.append(Ack);
    }
};
