#pragma once

// The bytes a projector sends back, as they arrive: answer records of seven bytes (Addr, Cmd,
// Dat1..Dat4 and the sum of those six) and block answers (the record of "read block", the 240
// block bytes and their sum). Answers carry no start byte and no frame offset; every sum is taken
// mod 256.

#include <cstdint>
#include <QByteArray>

namespace AnswerBytes
{

using Byte = std::uint8_t;

inline char ByteSum(const QByteArray& bytes)
{
    Byte sum = 0;
    for (const char byte : bytes)
        sum = Byte(sum + Byte(byte));
    return char(sum);
}

inline QByteArray Record(Byte addr, Byte cmd, Byte dat1, Byte dat2, Byte dat3, Byte dat4)
{
    const char bytes[] = {char(addr), char(cmd), char(dat1), char(dat2), char(dat3), char(dat4)};
    const QByteArray record(bytes, sizeof bytes);
    return record + ByteSum(record);
}

// `record` is the answer record of "read block" that heads the block.
inline QByteArray BlockAnswer(const QByteArray& record, const QByteArray& block)
{
    return record + block + ByteSum(block);
}

} // namespace AnswerBytes
