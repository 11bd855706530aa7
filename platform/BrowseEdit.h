#pragma once

// A path field with a folder-browse button: the text of the field is the Path. The button opens
// the platform's folder dialog at the present path and takes the folder chosen there.

#include <functional>
#include <QWidget>

class QLineEdit;
class QToolButton;

class TBrowseEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TBrowseEdit(QWidget* parent = nullptr);

    QString Path() const;
    void SetPath(const QString& path);

    QLineEdit* Edit() const { return PathEdit; }
    QToolButton* BrowseButton() const { return Browse; }

    // Asks for a folder, starting at the given one; an empty result means cancelled.
    // The default is the platform's folder dialog.
    using FolderChooser = std::function<QString(const QString& start)>;
    void SetFolderChooser(FolderChooser chooser);

signals:
    void PathChanged(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BrowseClick();
    void ApplyToolTipColours();

    QLineEdit* PathEdit = nullptr;
    QToolButton* Browse = nullptr;
    FolderChooser ChooseFolder;
};
