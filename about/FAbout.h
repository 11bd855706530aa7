#pragma once

// TAboutBox: the "Info" box. It shows the product name, file version, description, legal notice
// and comment of the running program, read once from its version information when the box is
// created; the menu item "About" shows it modally.

#include <QDialog>
#include <QPixmap>

class QFrame;
class QLabel;
class QPushButton;
class TFileVersionInfo;

class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    // The program's picture, 64 x 64; also the icon of its windows.
    static QPixmap ProgramPicture();

    // Fills the labels from the version information of the running program.
    void FormCreate();

    QFrame* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* VersionLabel = nullptr;
    QLabel* DescriptionLabel = nullptr;
    QLabel* CopyrightLabel = nullptr;
    QLabel* CommentLabel = nullptr;
    QPushButton* OKButton = nullptr;
    TFileVersionInfo* FileVersionInfo1 = nullptr;

private:
    // Where VersionLabel begins, unless its text is too wide for that place.
    static constexpr int VersionLeft = 187;
};
