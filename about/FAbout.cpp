#include "FAbout.h"

#include "FileVersionInfo.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace
{

// The texts come from a file: shown as they are, never as markup.
QLabel* TextLabel(QWidget* parent, const QPoint& position)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->move(position);
    return label;
}

QLabel* FixedLabel(QWidget* parent, const QRect& geometry)
{
    QLabel* label = TextLabel(parent, geometry.topLeft());
    label->resize(geometry.size());
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("Info"));
    setFixedSize(296, 208);
    QFont boxFont = font();
    boxFont.setPixelSize(11);
    setFont(boxFont);

    FileVersionInfo1 = new TFileVersionInfo(this);

    Panel1 = new QFrame(this);
    Panel1->setGeometry(8, 8, 281, 153);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setGeometry(8, 8, 64, 64);
    ProgramIcon->setPixmap(ProgramPicture());

    ProductName = TextLabel(Panel1, QPoint(88, 16));
    VersionLabel = TextLabel(Panel1, QPoint(VersionLeft, 16));
    DescriptionLabel = FixedLabel(Panel1, QRect(88, 40, 185, 33));
    CopyrightLabel = FixedLabel(Panel1, QRect(8, 80, 265, 33));
    CommentLabel = FixedLabel(Panel1, QRect(8, 112, 265, 33));

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(117, 170, 65, 33);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    OKButton->setFocus();

    FormCreate();
}

QPixmap TAboutBox::ProgramPicture()
{
    return QPixmap(QStringLiteral(":/about/quorvane.png"));
}

void TAboutBox::FormCreate()
{
    FileVersionInfo1->SetExecutableFile(QApplication::applicationFilePath());
    VersionLabel->setText(QStringLiteral("Version:") + FileVersionInfo1->FileVersion);
    VersionLabel->adjustSize();
    // Where the face is wider than the one the box was laid out for, the label keeps the right
    // margin of the labels below it rather than run into the panel's edge.
    const int widestLeft = CopyrightLabel->geometry().right() + 1 - VersionLabel->width();
    VersionLabel->move(qMin(VersionLeft, widestLeft), VersionLabel->y());
    DescriptionLabel->setText(FileVersionInfo1->FileDescription);
    CopyrightLabel->setText(FileVersionInfo1->LegalCopyright);
    CommentLabel->setText(FileVersionInfo1->Comments);
    ProductName->setText(FileVersionInfo1->ProductName);
    ProductName->adjustSize();
}
