#pragma once

// A path field with a folder-browse button: the text of the field is the Path. The button opens
// a folder dialog in the applied view at the present path and takes the folder chosen there.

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

    // Where a file dialog for the path of a field opens: that folder where it exists, else the
    // nearest folder above it that exists, else the user's home folder (not the program's
    // working folder, which is the program's own when started from a menu).
    static QString DialogFolder(const QString& path);

    // Asks for a folder, starting at the given one; an empty result means cancelled.
    // The default is the folder dialog of the applied view, opening at DialogFolder(start).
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
