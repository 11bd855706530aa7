// The "RCU" page: remote-control keys, pause and text switches, colour setup.

#include "FMain.h"

#include "RadioGroup.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>

void TFormMain::ButtonRCUClick(QObject*) {}
void TFormMain::ButtonChangePotClick(QObject*) {}
void TFormMain::ButtonToAllClick(QObject*) {}

void TFormMain::BuildRcuPage()
{
    QWidget* page = TabSheet2;

    RadioGroupProjector = new TRadioGroup(QStringLiteral("Projector"), page);
    RadioGroupProjector->setGeometry(0, 0, 145, 153);
    RadioGroupProjector->SetColumns(2);
    connect(RadioGroupProjector, &TRadioGroup::clicked, this, &TFormMain::RadioGroupProjectorClick);

    auto* groupColor = new QGroupBox(QStringLiteral("Colorsetup"), page);
    groupColor->setGeometry(344, 72, 209, 241);
    QFont valueFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    valueFont.setPixelSize(11);
    QLabel** valueLabels[] = {&LabelRedGain,     &LabelRedCutOff, &LabelGreenGain,
                              &LabelGreenCutOff, &LabelBlueGain,  &LabelBlueCutOff};
    for (int row = 1; row <= 6; ++row) {
        QLabel* label = PlaceLabel(groupColor, QStringLiteral("---"), 152, 32 * row - 8);
        label->setFont(valueFont);
        label->adjustSize();
        *valueLabels[row - 1] = label;
    }
}
