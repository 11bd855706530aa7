#include "AnswerDecoder.h"

#include "UBarco.h"

using UBarco::BlockSize;
using UBarco::RecordSize;

TAnswer TakeAnswer(QByteArray& rx)
{
    TAnswer answer;
    if (rx.size() < RecordSize)
        return answer;
    answer.record = rx.first(RecordSize);
    answer.sum = UBarco::Checksum(answer.record.first(RecordSize - 1));
    if (answer.sum != quint8(answer.record[RecordSize - 1])) {
        rx.remove(0, RecordSize);
        answer.kind = TAnswer::Kind::BadRecord;
        return answer;
    }
    if (answer.Cmd() != UBarco::Cmd::ReadBlock) {
        rx.remove(0, RecordSize);
        answer.kind = TAnswer::Kind::Record;
        return answer;
    }
    // The block bytes and the block's sum follow the record.
    const qsizetype afterRecord = rx.size() - RecordSize;
    if (afterRecord < BlockSize + 1) {
        answer.kind = TAnswer::Kind::BlockMissing;
        answer.missing = int(BlockSize - afterRecord);
        return answer;
    }
    const QByteArray block = rx.mid(RecordSize, BlockSize);
    const auto blockSum = quint8(rx[RecordSize + BlockSize]);
    // Removing the front of a QByteArray that is not shared moves its start and copies nothing.
    rx.remove(0, RecordSize + BlockSize + 1);
    if (UBarco::Checksum(block) == blockSum) {
        answer.kind = TAnswer::Kind::Block;
        answer.block = block;
    } else {
        answer.kind = TAnswer::Kind::BadBlock;
    }
    return answer;
}
