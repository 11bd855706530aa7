// The answers the line reads, shown in the controls they belong to: a source record in the block
// editor's fields and the reported source, a block in the block view, a colour value in its
// label. An answer is applied whichever projector it names.

#include "BlockFile.h"
#include "FMain.h"
#include "Line.h"
#include "LineView.h"
#include "UBarco.h"
#include "UTools.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace
{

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

void TFormMain::ShowAnswers()
{
    // The window shows the answers to its own frames, not those to the frames of the programs it
    // serves (which carry their origin): the parameters of a Write Block come from them.
    const auto ownAnswer = [this] { return Line->LastSentOrigin().isEmpty(); };
    connect(Line, &TLine::SourceRecord, this,
            [this, ownAnswer](int, quint8 dat1, quint8 dat2, quint8 dat3, quint8 dat4) {
                if (ownAnswer())
                    ShowSourceRecord(dat1, dat2, dat3, dat4);
            });
    connect(Line, &TLine::BlockAnswer, this, [this, ownAnswer](const QByteArray& block) {
        if (ownAnswer())
            ShowBlock(block);
    });
    connect(Line, &TLine::ColourValue, this, [this, ownAnswer](int, quint8 valueId, int percent) {
        if (ownAnswer())
            ShowColourValue(valueId, percent);
    });
}

void TFormMain::ShowSourceRecord(quint8 dat1, quint8 dat2, quint8 dat3, quint8 dat4)
{
    EditDat1->setText(UTools::ByteToHex(dat1));
    EditDat2->setText(UTools::ByteToHex(dat2));
    EditDat3->setText(UTools::ByteToHex(dat3));
    SetReportedSource(dat3);
    EditDat4->setText(UTools::ByteToHex(dat4));
}

void TFormMain::ShowColourValue(quint8 valueId, int percent)
{
    if (QLabel* label = ColourValueLabel(*this, valueId))
        label->setText(QString::number(percent));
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
