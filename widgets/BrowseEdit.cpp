#include "BrowseEdit.h"

#include "ViewFileDialog.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QToolButton>

TBrowseEdit::TBrowseEdit(QWidget* parent)
    : QWidget(parent), PathEdit(new QLineEdit(this)), Browse(new QToolButton(this))
{
    Browse->setText(QStringLiteral("..."));
    Browse->setToolTip(QStringLiteral("Browse for a folder"));
    Browse->setAccessibleName(Browse->toolTip());
    Browse->setFocusPolicy(Qt::TabFocus);
    ChooseFolder = [this](const QString& start) {
        QFileDialog dialog(this, QStringLiteral("Choose a folder"), DialogFolder(start));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        return ChooseInFileDialog(dialog);
    };
    connect(Browse, &QToolButton::clicked, this, &TBrowseEdit::BrowseClick);
    connect(PathEdit, &QLineEdit::textChanged, this, &TBrowseEdit::PathChanged);
    ApplyToolTipColours();
}

QString TBrowseEdit::Path() const
{
    return PathEdit->text();
}

void TBrowseEdit::SetPath(const QString& path)
{
    PathEdit->setText(path);
}

QString TBrowseEdit::DialogFolder(const QString& path)
{
    if (path.trimmed().isEmpty())
        return QDir::homePath();
    QDir folder(QDir::fromNativeSeparators(path.trimmed()));
    while (!folder.exists()) {
        if (folder.isRoot())
            return QDir::homePath();
        folder.setPath(QDir::cleanPath(folder.absoluteFilePath(QStringLiteral(".."))));
    }
    return folder.absolutePath();
}

void TBrowseEdit::SetFolderChooser(FolderChooser chooser)
{
    ChooseFolder = std::move(chooser);
}

void TBrowseEdit::BrowseClick()
{
    const QString folder = ChooseFolder(Path());
    if (!folder.isEmpty())
        SetPath(QDir::toNativeSeparators(folder));
}

void TBrowseEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int buttonWidth = height();
    PathEdit->setGeometry(0, 0, qMax(0, width() - buttonWidth), height());
    Browse->setGeometry(width() - buttonWidth, 0, buttonWidth, height());
}

void TBrowseEdit::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        ApplyToolTipColours();
}

// The field has the background of a tool tip, as the path fields always had.
void TBrowseEdit::ApplyToolTipColours()
{
    QPalette colours = PathEdit->palette();
    colours.setColor(QPalette::Base, palette().color(QPalette::ToolTipBase));
    colours.setColor(QPalette::Text, palette().color(QPalette::ToolTipText));
    PathEdit->setPalette(colours);
}
