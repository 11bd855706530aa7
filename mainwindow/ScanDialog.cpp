// The "Scan projectors" dialog.

#include "ScanDialog.h"

#include "Desk.h"
#include "FMain.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{

QTableWidgetItem* NewCell(const QString& text)
{
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsEnabled);
    return cell;
}

} // namespace

TScanDialog::TScanDialog(TFormMain* form) : QDialog(form), Form(form)
{
    setWindowTitle(QStringLiteral("Scan projectors"));

    LabelScanStatus = new QLabel(this);
    LabelScanStatus->setWordWrap(true);
    ProgressBarScan = new QProgressBar(this);
    ProgressBarScan->setRange(0, TScanReport::AddressCount);
    ProgressBarScan->setTextVisible(false);

    TableScan = new QTableWidget(TScanReport::AddressCount, 3, this);
    TableScan->setHorizontalHeaderLabels(
        {QStringLiteral("Address"), QStringLiteral("Answer"), QStringLiteral("Source")});
    TableScan->verticalHeader()->hide();
    TableScan->setSelectionMode(QAbstractItemView::NoSelection);
    TableScan->setFocusPolicy(Qt::NoFocus);
    TableScan->horizontalHeader()->setSectionResizeMode(ColumnAnswer, QHeaderView::Stretch);
    TableScan->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    for (int row = 0; row < TScanReport::AddressCount; ++row) {
        TableScan->setItem(row, ColumnAddress, NewCell(QString::number(row + 1)));
        TableScan->setItem(row, ColumnAnswer, NewCell(QString()));
        TableScan->setItem(row, ColumnSource, NewCell(QString()));
    }
    FitTableToRows();
    TableScan->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    ButtonCancelScan = new QPushButton(QStringLiteral("&Cancel"), this);
    ButtonScanAgain = new QPushButton(QStringLiteral("Scan &again"), this);
    ButtonSetRange = new QPushButton(this);
    ButtonCloseScan = new QPushButton(QStringLiteral("C&lose"), this);
    connect(ButtonCancelScan, &QPushButton::clicked, Form, &TFormMain::CancelScan);
    connect(ButtonScanAgain, &QPushButton::clicked, Form, &TFormMain::StartScan);
    connect(ButtonSetRange, &QPushButton::clicked, this, &TScanDialog::ButtonSetRangeClick);
    connect(ButtonCloseScan, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonCancelScan);
    buttons->addWidget(ButtonScanAgain);
    buttons->addStretch();
    buttons->addWidget(ButtonCloseScan);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelScanStatus);
    layout->addWidget(ProgressBarScan);
    layout->addWidget(TableScan);
    layout->addWidget(ButtonSetRange);
    layout->addLayout(buttons);

    connect(Form->Desk.get(), &TDesk::ScanChanged, this, &TScanDialog::ShowScan);
    ShowScan();
    resize(qMax(360, sizeHint().width()), sizeHint().height());
}

void TScanDialog::ShowScan()
{
    const TScanRun* run = Form->Desk->ScanRun();
    const TScanReport& report = Form->Desk->ScanReport();
    for (int addr = 1; addr <= TScanReport::AddressCount; ++addr) {
        const TScanResult& result = report.Result(addr);
        const bool asking =
            run && addr == run->State().address && result.reply == TScanReply::NotAsked;
        TableScan->item(addr - 1, ColumnAnswer)
            ->setText(asking
                          ? QStringLiteral("asking...")
                          : (result.reply == TScanReply::NotAsked ? QString()
                                                                  : ScanReplyWords(result.reply)));
        TableScan->item(addr - 1, ColumnSource)
            ->setText(result.reply == TScanReply::Answered ? QString::number(result.source)
                                                           : QString());
    }
    ProgressBarScan->setValue(report.Done());
    LabelScanStatus->setText(StatusText());
    // A status that wraps onto more lines takes its room from the dialog, not from the table.
    if (isVisible() && layout()->hasHeightForWidth()) {
        const int needed = layout()->totalHeightForWidth(width());
        if (needed > height())
            resize(width(), needed);
    }

    ButtonCancelScan->setEnabled(run && !run->State().cancelling);
    ButtonScanAgain->setEnabled(!run);
    const int lowest = report.LowestPresent();
    ButtonSetRange->setEnabled(!run && lowest > 0);
    ButtonSetRange->setText(lowest > 0 ? QStringLiteral("Set &First Projector to %1 and Last "
                                                        "Projector to %2")
                                             .arg(lowest)
                                             .arg(report.HighestPresent())
                                       : QStringLiteral("Set &First and Last Projector"));
}

QString TScanDialog::StatusText() const
{
    if (const TScanRun* run = Form->Desk->ScanRun())
        return ScanDialogProgress(run->State());
    return Form->Desk->LastScan().DialogWords();
}

void TScanDialog::ButtonSetRangeClick()
{
    const TScanReport& report = Form->Desk->ScanReport();
    const int lowest = report.LowestPresent();
    if (lowest == 0)
        return;
    Form->SetFirstProjector(lowest);
    Form->SetLastProjector(report.HighestPresent());
}

void TScanDialog::FitTableToRows()
{
    int rows = 0;
    for (int row = 0; row < TableScan->rowCount(); ++row)
        rows += TableScan->rowHeight(row);
    TableScan->setMinimumHeight(TableScan->horizontalHeader()->sizeHint().height() + rows +
                                2 * TableScan->frameWidth());
}

void TScanDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Another view's style or another font gives the rows and the header other heights.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        FitTableToRows();
}

void TScanDialog::showEvent(QShowEvent* event)
{
    FitTableToRows();
    QDialog::showEvent(event);
}

void TScanDialog::closeEvent(QCloseEvent* event)
{
    Form->CancelScan();
    QDialog::closeEvent(event);
}
