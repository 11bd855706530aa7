// Answer records and block answers: the record step of the receive loop.
//
// An answer record is 7 plain bytes: Addr, Cmd, Dat1..Dat4 and their sum. The answer to a block
// read carries the 240 block bytes and their sum after its record. A record is applied whichever
// projector it names; an answer is consumed whole or not at all.

#include "BlockFile.h"
#include "FMain.h"
#include "LineView.h"
#include "UBarco.h"
#include "UTools.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace
{

using UBarco::RecordSize;

// The label that shows the colour value with the given id; null for an unknown id.
QLabel* ColourValueLabel(const TFormMain& form, quint8 valueId)
{
    switch (valueId) {
    case UBarco::ValueId::RedGain:
        return form.LabelRedGain;
    case UBarco::ValueId::BlueGain:
        return form.LabelBlueGain;
    case UBarco::ValueId::RedCutOff:
        return form.LabelRedCutOff;
    case UBarco::ValueId::BlueCutOff:
        return form.LabelBlueCutOff;
    case UBarco::ValueId::GreenGain:
        return form.LabelGreenGain;
    case UBarco::ValueId::GreenCutOff:
        return form.LabelGreenCutOff;
    default:
        return nullptr;
    }
}

} // namespace

bool TFormMain::DecodeRecord()
{
    if (RxBuffer.size() < RecordSize)
        return true;
    // The record's bytes are kept so that an incomplete block answer can be put back whole.
    QByteArray record;
    for (int i = 0; i < RecordSize; ++i)
        record.append(char(TakeByte()));
    const auto addr = quint8(record[0]);
    const auto cmd = quint8(record[1]);
    const auto dat1 = quint8(record[2]);
    const auto dat2 = quint8(record[3]);
    const auto dat3 = quint8(record[4]);
    const auto dat4 = quint8(record[5]);
    const auto checksum = quint8(record[6]);

    const quint8 sum = UBarco::Checksum(record.first(RecordSize - 1));
    if (sum != checksum) {
        if (ShowDetail(RecordSize))
            Log(QStringLiteral("CHKS-Error!(") + UTools::ByteToHex(sum) + QStringLiteral(") :") +
                UTools::BytesToHexLine(record));
        return false;
    }
    // A block answer incomplete so far is logged again when the event that completes it decodes
    // it.
    const bool shown =
        (cmd == UBarco::Cmd::ReadBlock && RxBuffer.size() < UBarco::BlockSize + 1) || ShowDetail(0);
    if (shown)
        Log(QStringLiteral("< RECORD: ADPR=%1 CMD=%2 DAT1=%3 DAT2=%4 DAT3=%5 DAT4=%6")
                .arg(UTools::ByteToHex(addr), UTools::ByteToHex(cmd), UTools::ByteToHex(dat1),
                     UTools::ByteToHex(dat2), UTools::ByteToHex(dat3), UTools::ByteToHex(dat4)));

    switch (cmd) {
    case UBarco::Cmd::ReadSourceRecord:
        EditDat1->setText(UTools::ByteToHex(dat1));
        EditDat2->setText(UTools::ByteToHex(dat2));
        EditDat3->setText(UTools::ByteToHex(dat3));
        SetReportedSource(dat3);
        ++SourceRecords;
        EditDat4->setText(UTools::ByteToHex(dat4));
        NoteScanSourceRecord(addr, dat3);
        return false;
    case UBarco::Cmd::ReadBlock: {
        // The block bytes and the data checksum byte follow the record.
        if (RxBuffer.size() < UBarco::BlockSize + 1) {
            Log(QStringLiteral("Data missing :%1").arg(UBarco::BlockSize - RxBuffer.size()));
            RxBuffer.prepend(record);
            return true;
        }
        const QByteArray block = RxBuffer.first(UBarco::BlockSize);
        RxBuffer.remove(0, UBarco::BlockSize);
        const quint8 dataChecksum = TakeByte();
        if (UBarco::Checksum(block) == dataChecksum) {
            if (shown)
                Log(QStringLiteral("< BLOCK240:") + UTools::BytesToHexLine(block));
            ShowBlock(block);
        } else {
            // The block and its checksum byte are stray bytes.
            if (ShowDetail(UBarco::BlockSize + 1))
                Log(QStringLiteral("BLOCK240 Checksum Error"));
        }
        SetTimeoutCounter(TimeoutResetTicks);
        return false;
    }
    case UBarco::Cmd::ReadValue:
        if (QLabel* label = ColourValueLabel(*this, dat1))
            label->setText(QString::number(UBarco::ValueToPercent(dat3)));
        return false;
    default:
        return false;
    }
}

void TFormMain::ShowBlock(const QByteArray& block)
{
    LineView::SetLines(MemoBlock, BlockFile::LinesFromBlock(block));
    BlockReceived = true;
}

void TFormMain::SetReportedSource(int n)
{
    ReportedSource = n;
    LabelSource->setText(QStringLiteral("Source = ") + QString::number(n));
}
