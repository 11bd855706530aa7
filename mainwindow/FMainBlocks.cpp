// The "Blocks" page: block editor and block files. The block programs' controls stand on this
// page too; their handlers are in FMainSequencer.cpp.

#include "BlockFile.h"
#include "BrowseEdit.h"
#include "Desk.h"
#include "FMain.h"
#include "LineView.h"
#include "UTools.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QtMath>
#include <QToolButton>

namespace
{

// Widest line of the block view: ten hex pairs and nine blanks.
constexpr int BlockLineLength = 3 * BlockFile::BytesPerLine - 1;

QPushButton* NewButton(QWidget* page, const QString& caption, int left, int top, int width,
                       int height)
{
    auto* button = new QPushButton(caption, page);
    button->setGeometry(left, top, width, height);
    return button;
}

QToolButton* NewPictureButton(QWidget* page, QStyle::StandardPixmap picture, int left, int top)
{
    auto* button = new QToolButton(page);
    button->setIcon(page->style()->standardIcon(picture));
    button->setIconSize(QSize(16, 16));
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoRaise(true);
    button->setGeometry(left, top, 23, 22);
    return button;
}

// A button that shows only a picture says what it does in its tool tip and to screen readers.
void DescribePictureButton(QAbstractButton* button, const QString& text)
{
    button->setToolTip(text);
    button->setAccessibleName(text);
}

// The parameter field n, Dat n of the source record.
QLineEdit* NewParameterField(QWidget* page, int n)
{
    auto* field = new QLineEdit(page);
    field->setGeometry(40 * (n - 1), 24, 33, 21);
    field->setAccessibleName(QStringLiteral("Source record Dat%1").arg(n));
    return field;
}

// The block view: fixed-pitch font, read-only, no scroll bars; at least 209 x 345 and large
// enough that 24 block lines show in full and none of them wraps.
QPlainTextEdit* NewBlockView(QWidget* page)
{
    auto* view = new QPlainTextEdit(page);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    view->setFont(font);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QFontMetrics metrics(font);
    const int margins = 2 * (view->frameWidth() + qCeil(view->document()->documentMargin())) + 2;
    const int width = metrics.horizontalAdvance(QString(BlockLineLength, QChar('0'))) + margins;
    const int height = BlockFile::LinesPerBlock * metrics.lineSpacing() + margins;
    view->setGeometry(0, 80, qMax(209, width), qMax(345, height));
    LineView::Prepare(view);
    return view;
}

// A directory field under its caption at top, named after it for screen readers; its folder
// button says which directory it chooses.
TBrowseEdit* NewPathField(QWidget* page, const QString& caption, int top)
{
    TFormMain::PlaceLabel(page, caption, 248, top);
    auto* field = new TBrowseEdit(page);
    field->setGeometry(248, top + 16, 465, 21);
    field->Edit()->setAccessibleName(caption);
    DescribePictureButton(field->BrowseButton(),
                          "Choose the " + caption.left(1).toLower() + caption.mid(1));
    return field;
}

} // namespace

void TFormMain::BuildBlocksPage()
{
    QWidget* page = TabSheet3;

    // Block editor.
    ButtonReadSource = NewButton(page, "Read Source", 0, 0, 73, 17);
    LabelSource = new QLabel("Source = ?", page);
    LabelSource->setGeometry(80, 0, 78, 17);
    ButtonSetSource3 = NewButton(page, "Source 3", 160, 0, 73, 17);
    ButtonSetSource93 = NewButton(page, "Source 93", 160, 16, 73, 17);
    EditDat1 = NewParameterField(page, 1);
    EditDat2 = NewParameterField(page, 2);
    EditDat3 = NewParameterField(page, 3);
    EditDat4 = NewParameterField(page, 4);
    ButtonReadBlock = NewButton(page, "Read Block", 0, 56, 73, 17);
    ButtonWriteBlock = NewButton(page, "Write Block", 80, 56, 73, 17);
    ButtonLoadFromDisk = NewPictureButton(page, QStyle::SP_DirOpenIcon, 160, 56);
    ButtonSaveToDisk = NewPictureButton(page, QStyle::SP_DialogSaveButton, 184, 56);
    DescribePictureButton(ButtonLoadFromDisk, "Load a block file");
    DescribePictureButton(ButtonSaveToDisk, "Save the block to a file");
    MemoBlock = NewBlockView(page);
    // Below the block view, which grows with the line spacing of the platform's font.
    const int clearTop = qMax(432, MemoBlock->geometry().bottom() + 8);
    ButtonClearBlock = NewButton(page, "Clear", 0, clearTop, 73, 17);

    // Block programs and fast setup directories.
    EditBlockDir = NewPathField(page, "Directory for block files", 0);
    ButtonReadAll = NewButton(page, "Read all sources", 248, 40, 121, 17);
    ButtonWriteAll = NewButton(page, "Write all sources", 376, 40, 121, 17);
    ButtonCompareAll = NewButton(page, "Compare all sources", 504, 40, 121, 17);
    EditPath31 = NewPathField(page, "Fast setup directory for block files version 3.1", 72);
    EditPath232 = NewPathField(page, "Fast setup directory for block files version 2.32", 120);
    ButtonStopPrg = NewButton(page, "Stop", 248, 168, 121, 17);
    ButtonStopPrg->setEnabled(false);
    LabelBlockPrg = new QLabel("LabelBlockPrg", page);
    LabelBlockPrg->setGeometry(376, 168, 400, 17);
    MemoLogBlocks = LineView::NewView(page, {248, 192, 457, 241}, LineView::Wrap::None);

    for (QPushButton* button :
         {ButtonReadSource, ButtonSetSource3, ButtonSetSource93, ButtonReadBlock})
        connect(button, &QPushButton::clicked, this, [this, button] { ButtonRCUClick(button); });
    connect(ButtonWriteBlock, &QPushButton::clicked, this, &TFormMain::ButtonWriteBlockClick);
    connect(ButtonClearBlock, &QPushButton::clicked, this, &TFormMain::ButtonClearBlockClick);
    connect(ButtonLoadFromDisk, &QToolButton::clicked, this, &TFormMain::ButtonLoadFromDiskClick);
    connect(ButtonSaveToDisk, &QToolButton::clicked, this, &TFormMain::ButtonSaveToDiskClick);
    connect(ButtonReadAll, &QPushButton::clicked, this, &TFormMain::ButtonReadAllClick);
    connect(ButtonWriteAll, &QPushButton::clicked, this, &TFormMain::ButtonWriteAllClick);
    connect(ButtonCompareAll, &QPushButton::clicked, this, &TFormMain::ButtonCompareAllClick);
    connect(ButtonStopPrg, &QPushButton::clicked, this, &TFormMain::ButtonStopPrgClick);
}

void TFormMain::QueueBlockButtonFrames(QObject* Sender, int projector)
{
    if (Sender == ButtonReadSource)
        Desk->Queue(QStringLiteral("read source"), projector);
    else if (Sender == ButtonSetSource3)
        Desk->Queue(DeskCommandTable::SourceCommand(3), projector);
    else if (Sender == ButtonSetSource93)
        Desk->Queue(DeskCommandTable::SourceCommand(93), projector);
    else if (Sender == ButtonReadBlock)
        Desk->Queue(QStringLiteral("read block"), projector, {SourceParameters(), {}});
}

void TFormMain::ButtonWriteBlockClick()
{
    if (!IsProjectorAddress(CurrentProjector))
        return;
    if (!TimerBlocks->isActive() &&
        !Options.confirm("Are you sure to write this block to the projector ?"))
        return;
    Desk->Queue(QStringLiteral("write block"), CurrentProjector,
                {SourceParameters(), BlockFile::BlockFromLines(LineView::Lines(MemoBlock))});
}

void TFormMain::ButtonClearBlockClick()
{
    LineView::SetLines(MemoBlock, {});
    for (QLineEdit* field : {EditDat1, EditDat2, EditDat3, EditDat4})
        field->clear();
}

void TFormMain::ButtonLoadFromDiskClick()
{
    const QString fileName = Options.chooseOpenFile(EditBlockDir->Path());
    if (fileName.isEmpty())
        return;
    QString reason;
    if (!LoadBlockFile(fileName, reason)) {
        Options.message(TMessageKind::Error,
                        QStringLiteral("Can not read file \"%1\": %2").arg(fileName, reason));
        return;
    }
    // The operator may look at a partial block, but is told before writing it: Write Block
    // would make up the bytes that the view does not hold as a block.
    if (const std::optional<BlockFile::TFault> fault =
            BlockFile::FirstFault(LineView::Lines(MemoBlock)))
        Options.message(TMessageKind::Information,
                        QStringLiteral("The file \"%1\" is not a well-formed block file (%2). The "
                                       "block view shows what it holds, but it is no block to "
                                       "write into a projector.")
                            .arg(fileName, fault->Text()));
}

void TFormMain::ButtonSaveToDiskClick()
{
    const QString fileName = Options.chooseSaveFile(EditBlockDir->Path());
    if (fileName.isEmpty())
        return;
    QString reason;
    if (!SaveBlockFile(fileName, reason))
        Options.message(TMessageKind::Error,
                        QStringLiteral("Can not write file \"%1\": %2").arg(fileName, reason));
}

bool TFormMain::LoadBlockFile(const QString& fileName, QString& reason)
{
    QStringList lines;
    if (!BlockFile::Load(fileName, lines, reason))
        return false;
    LineView::SetLines(MemoBlock, lines);
    return true;
}

bool TFormMain::SaveBlockFile(const QString& fileName, QString& reason)
{
    return BlockFile::Save(fileName, LineView::Lines(MemoBlock), reason);
}

std::array<quint8, 4> TFormMain::SourceParameters() const
{
    return {UTools::HexToByte(EditDat1->text()), UTools::HexToByte(EditDat2->text()),
            UTools::HexToByte(EditDat3->text()), UTools::HexToByte(EditDat4->text())};
}
