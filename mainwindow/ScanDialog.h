#pragma once

// The "Scan projectors" dialog: the progress of a scan of the line and, per address, what it
// answered. The scan itself is the desk's (Desk.h); the dialog shows what the desk reports of the
// scan in hand or else of the last one, cancels the scan or starts it again through the main
// window, and sets the projector range to the addresses that answered.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class TFormMain;

class TScanDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TScanDialog(TFormMain* form);

    // Columns of the table, one row per address 1..16.
    enum Column { ColumnAddress, ColumnAnswer, ColumnSource };

    QLabel* LabelScanStatus = nullptr;
    QProgressBar* ProgressBarScan = nullptr;
    QTableWidget* TableScan = nullptr;
    QPushButton* ButtonCancelScan = nullptr;
    QPushButton* ButtonScanAgain = nullptr;
    QPushButton* ButtonSetRange = nullptr;
    QPushButton* ButtonCloseScan = nullptr;

    void ShowScan();
    void ButtonSetRangeClick();

protected:
    // Closing the dialog cancels a scan that runs.
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Room in the table for every address, in the rows' heights as the font and style make them.
    void FitTableToRows();
    TFormMain* Form;
    // Where the scan in hand stands, else how the last one ended.
    QString StatusText() const;
};
