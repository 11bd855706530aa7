#pragma once

// "Tools", "Remote access...": the window's network faces (WindowFaces.h). For the remote page:
// its switch, the address of this computer to listen on and the port, the address to open on a
// phone with the access code, the address as a QR code, the clients connected now and the wrong
// codes tried, and a button that ends every session with a new code. For PJLink: its switch, the
// base port, the password, a button for a new one, its clients. While another program holds the
// window's line, that program serves the faces: the dialog says so and its switches are off.

#include "WindowFaces.h"

#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TQrCodeView;

class TRemoteAccessDialog : public QDialog
{
    Q_OBJECT
public:
    // An address the page may listen on, as the address list offers it.
    struct TListenChoice {
        QString host;
        QString caption;
    };
    // Loopback first, then each address of this computer's networks that are up (not the
    // link-local ones of IPv6, which need their network named), then all addresses.
    static QList<TListenChoice> ListenChoices();

    explicit TRemoteAccessDialog(TWindowFaces& faces, QWidget* parent = nullptr);

    // Shows the faces as they are now.
    void ShowFaces();
    // "End sessions and make a new code", "Make a new password".
    void ButtonNewCodeClick();
    void ButtonNewPasswordClick();

    QLabel* LabelLine = nullptr; // who serves the faces when the window does not hold its line
    QCheckBox* CheckBoxServePage = nullptr;
    QComboBox* ComboBoxListenAddress = nullptr;
    QSpinBox* SpinBoxPagePort = nullptr;
    QLabel* LabelPageState = nullptr;
    QLabel* LabelPageAddress = nullptr;
    QLabel* LabelAccessCode = nullptr;
    TQrCodeView* QrCodePage = nullptr;
    QLabel* LabelPageClients = nullptr;
    QLabel* LabelWrongCodes = nullptr;
    QPushButton* ButtonNewCode = nullptr;
    QCheckBox* CheckBoxServePjlink = nullptr;
    QSpinBox* SpinBoxPjlinkPort = nullptr;
    QLabel* LabelPjlinkPorts = nullptr;
    QLabel* LabelPjlinkState = nullptr;
    QLabel* LabelPjlinkPassword = nullptr;
    QPushButton* ButtonNewPassword = nullptr;
    QLabel* LabelPjlinkClients = nullptr;
    QLabel* LabelWrongPasswords = nullptr;
    QPushButton* ButtonCloseRemote = nullptr;

private:
    // The address list with the kept address chosen, which stays listed when this computer has
    // it no more.
    void FillListenAddresses();
    void ChooseListenAddress();
    // A face's state line: listening, why not, or off.
    QString StateWords(TWindowFaces::TFace face, const QString& listening) const;
    static QString ClientWords(const QList<TRemoteClient>& clients);

    TWindowFaces& Faces;
    // The QR code shown is of this text.
    QString QrText;
};
