#include "ViewFileDialog.h"

#include "NightIcon.h"
#include "ViewScheme.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>

namespace
{

// The system's pictures of drives, folders and files, in the night's red.
class TNightFileIcons : public QFileIconProvider
{
public:
    QIcon icon(IconType type) const override { return NightIcon(QFileIconProvider::icon(type)); }
    QIcon icon(const QFileInfo& info) const override
    {
        return NightIcon(QFileIconProvider::icon(info));
    }
};

} // namespace

void FitFileDialogToView(QFileDialog& dialog)
{
    const TView view = AppliedView();
    dialog.setOption(QFileDialog::DontUseNativeDialog, view != TView::Normal);
    if (view == TView::Night) {
        // The dialog does not own its icon provider: one serves every dialog.
        static TNightFileIcons nightIcons;
        dialog.setIconProvider(&nightIcons);
    }
}

QString ChooseInFileDialog(QFileDialog& dialog)
{
    FitFileDialogToView(dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}
