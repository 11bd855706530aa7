#pragma once

// The answers a projector sends back besides its acknowledgement byte, read from the front of the
// received bytes. An answer record is 7 plain bytes: Addr, Cmd, Dat1..Dat4 and their sum. The
// answer to a block read carries the 240 block bytes and their sum after its record. An answer is
// taken whole or not at all: bytes that do not make a whole answer yet stay where they are.
//
// Nothing here knows of a line, a window or an event loop: bytes in, one answer out.

#include <QByteArray>
#include <QtGlobal>

struct TAnswer {
    enum class Kind {
        Incomplete,  // fewer bytes than a record: nothing was taken
        BadRecord,   // a record whose sum is wrong: its 7 bytes were taken, as stray bytes
        Record,      // a record other than a block answer's
        BlockMissing, // a block answer's record whose block has not all come: nothing was taken
        Block,       // a block answer with its block and a good block sum
        BadBlock,    // a block answer whose block sum is wrong: the block and its sum are stray
    };
    Kind kind = Kind::Incomplete;
    // The record's 7 bytes, for every kind but Incomplete.
    QByteArray record;
    // The sum of the record's first 6 bytes, as it should have been.
    quint8 sum = 0;
    // The 240 block bytes of a Block.
    QByteArray block;
    // For BlockMissing: how many block bytes are still to come.
    int missing = 0;

    quint8 Addr() const { return quint8(record[0]); }
    quint8 Cmd() const { return quint8(record[1]); }
    // Dat1..Dat4: Dat(1) to Dat(4).
    quint8 Dat(int n) const { return quint8(record[1 + n]); }
};

// Takes the answer at the front of rx off it, as far as the kind says.
TAnswer TakeAnswer(QByteArray& rx);
