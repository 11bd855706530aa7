// The "Remote access" dialog.

#include "RemoteAccessDialog.h"

#include "QrCodeView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QNetworkInterface>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace
{

using TFace = TWindowFaces::TFace;

const QString LoopbackHost = QStringLiteral("127.0.0.1");
const QString AllHosts = QStringLiteral("0.0.0.0");

QLabel* NewValueLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

QSpinBox* NewPortBox(int highest, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setRange(1, highest);
    // A port is taken once typed whole, not at each digit.
    box->setKeyboardTracking(false);
    return box;
}

} // namespace

QList<TRemoteAccessDialog::TListenChoice> TRemoteAccessDialog::ListenChoices()
{
    QList<TListenChoice> choices{
        {LoopbackHost, QStringLiteral("%1 (this computer only)").arg(LoopbackHost)}};
    for (const QNetworkInterface& network : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = network.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : network.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.isLinkLocal() || address.isLoopback())
                continue;
            const QString host = address.toString();
            choices.append({host, QStringLiteral("%1 (%2)").arg(host, network.humanReadableName())});
        }
    }
    choices.append({AllHosts, QStringLiteral("All addresses (%1)").arg(AllHosts)});
    return choices;
}

TRemoteAccessDialog::TRemoteAccessDialog(TWindowFaces& faces, QWidget* parent)
    : QDialog(parent), Faces(faces)
{
    setWindowTitle(QStringLiteral("Remote access"));

    LabelLine = new QLabel(this);
    LabelLine->setWordWrap(true);

    auto* page = new QGroupBox(QStringLiteral("Remote page and HTTP interface"), this);
    CheckBoxServePage = new QCheckBox(QStringLiteral("&Serve the remote page"), page);
    ComboBoxListenAddress = new QComboBox(page);
    SpinBoxPagePort = NewPortBox(65535, page);
    LabelPageState = NewValueLabel(page);
    LabelPageAddress = NewValueLabel(page);
    LabelAccessCode = NewValueLabel(page);
    // The secrets large and in a fixed-pitch font, to be read off the screen and typed.
    QFont codeFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (codeFont.pointSizeF() > 0)
        codeFont.setPointSizeF(codeFont.pointSizeF() * 1.6);
    else
        codeFont.setPixelSize(codeFont.pixelSize() * 8 / 5);
    codeFont.setBold(true);
    LabelAccessCode->setFont(codeFont);
    QrCodePage = new TQrCodeView(page);
    QrCodePage->setAccessibleName(QStringLiteral("QR code of the address to open"));
    // A line for each client, whole.
    LabelPageClients = NewValueLabel(page);
    LabelPageClients->setWordWrap(false);
    LabelWrongCodes = new QLabel(page);
    ButtonNewCode = new QPushButton(QStringLiteral("&End sessions and make a new code"), page);

    auto* listen = new QHBoxLayout;
    listen->addWidget(ComboBoxListenAddress, 1);
    auto* portCaption = new QLabel(QStringLiteral("&Port:"), page);
    portCaption->setBuddy(SpinBoxPagePort);
    listen->addWidget(portCaption);
    listen->addWidget(SpinBoxPagePort);
    auto* listenCaption = new QLabel(QStringLiteral("&Listen on:"), page);
    listenCaption->setBuddy(ComboBoxListenAddress);
    auto* pageGrid = new QGridLayout(page);
    int row = 0;
    pageGrid->addWidget(CheckBoxServePage, row++, 0, 1, 3);
    pageGrid->addWidget(listenCaption, row, 0);
    pageGrid->addLayout(listen, row++, 1);
    pageGrid->addWidget(LabelPageState, row++, 1);
    pageGrid->addWidget(new QLabel(QStringLiteral("Address to open:"), page), row, 0);
    pageGrid->addWidget(LabelPageAddress, row++, 1);
    pageGrid->addWidget(new QLabel(QStringLiteral("Access code:"), page), row, 0);
    pageGrid->addWidget(LabelAccessCode, row++, 1);
    pageGrid->addWidget(new QLabel(QStringLiteral("Connected now:"), page), row, 0,
                        Qt::AlignTop);
    pageGrid->addWidget(LabelPageClients, row++, 1);
    pageGrid->addWidget(LabelWrongCodes, row++, 1);
    pageGrid->addWidget(ButtonNewCode, row++, 1, Qt::AlignLeft);
    pageGrid->addWidget(QrCodePage, 1, 2, row - 1, 1, Qt::AlignRight | Qt::AlignTop);
    pageGrid->setColumnStretch(1, 1);

    auto* pjlink = new QGroupBox(QStringLiteral("PJLink, for AV control systems"), this);
    CheckBoxServePjlink =
        new QCheckBox(QStringLiteral("Serve P&JLink, one port for each projector"), pjlink);
    SpinBoxPjlinkPort = NewPortBox(HighestPjlinkBasePort, pjlink);
    LabelPjlinkPorts = new QLabel(pjlink);
    LabelPjlinkState = NewValueLabel(pjlink);
    LabelPjlinkPassword = NewValueLabel(pjlink);
    LabelPjlinkPassword->setFont(codeFont);
    ButtonNewPassword = new QPushButton(QStringLiteral("&Make a new password"), pjlink);
    LabelPjlinkClients = NewValueLabel(pjlink);
    LabelPjlinkClients->setWordWrap(false);
    LabelWrongPasswords = new QLabel(pjlink);
    auto* base = new QHBoxLayout;
    base->addWidget(SpinBoxPjlinkPort);
    base->addWidget(LabelPjlinkPorts, 1);
    auto* baseCaption = new QLabel(QStringLiteral("&Base port:"), pjlink);
    baseCaption->setBuddy(SpinBoxPjlinkPort);
    auto* pjlinkGrid = new QGridLayout(pjlink);
    row = 0;
    pjlinkGrid->addWidget(CheckBoxServePjlink, row++, 0, 1, 2);
    pjlinkGrid->addWidget(baseCaption, row, 0);
    pjlinkGrid->addLayout(base, row++, 1);
    pjlinkGrid->addWidget(LabelPjlinkState, row++, 1);
    pjlinkGrid->addWidget(new QLabel(QStringLiteral("Password:"), pjlink), row, 0);
    pjlinkGrid->addWidget(LabelPjlinkPassword, row++, 1);
    pjlinkGrid->addWidget(ButtonNewPassword, row++, 1, Qt::AlignLeft);
    pjlinkGrid->addWidget(new QLabel(QStringLiteral("Connected now:"), pjlink), row, 0,
                          Qt::AlignTop);
    pjlinkGrid->addWidget(LabelPjlinkClients, row++, 1);
    pjlinkGrid->addWidget(LabelWrongPasswords, row++, 1);
    pjlinkGrid->setColumnStretch(1, 1);

    ButtonCloseRemote = new QPushButton(QStringLiteral("C&lose"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonCloseRemote);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelLine);
    layout->addWidget(page);
    layout->addWidget(pjlink);
    layout->addLayout(buttons);

    FillListenAddresses();
    connect(CheckBoxServePage, &QCheckBox::clicked, this,
            [this](bool on) { Faces.SetServed(TFace::Page, on); });
    connect(CheckBoxServePjlink, &QCheckBox::clicked, this,
            [this](bool on) { Faces.SetServed(TFace::Pjlink, on); });
    connect(ComboBoxListenAddress, &QComboBox::activated, this,
            &TRemoteAccessDialog::ChooseListenAddress);
    connect(SpinBoxPagePort, &QSpinBox::valueChanged, this,
            &TRemoteAccessDialog::ChooseListenAddress);
    connect(SpinBoxPjlinkPort, &QSpinBox::valueChanged, this,
            [this](int port) { Faces.SetPjlinkBasePort(quint16(port)); });
    connect(ButtonNewCode, &QPushButton::clicked, this, &TRemoteAccessDialog::ButtonNewCodeClick);
    connect(ButtonNewPassword, &QPushButton::clicked, this,
            &TRemoteAccessDialog::ButtonNewPasswordClick);
    connect(ButtonCloseRemote, &QPushButton::clicked, this, &QDialog::close);
    connect(&Faces, &TWindowFaces::Changed, this, &TRemoteAccessDialog::ShowFaces);
    ShowFaces();
}

void TRemoteAccessDialog::FillListenAddresses()
{
    const QString kept = Faces.Settings().PageHost;
    ComboBoxListenAddress->clear();
    for (const TListenChoice& choice : ListenChoices())
        ComboBoxListenAddress->addItem(choice.caption, choice.host);
    if (ComboBoxListenAddress->findData(kept) < 0)
        ComboBoxListenAddress->addItem(
            QStringLiteral("%1 (not an address of this computer now)").arg(kept), kept);
    ComboBoxListenAddress->setCurrentIndex(ComboBoxListenAddress->findData(kept));
}

void TRemoteAccessDialog::ChooseListenAddress()
{
    Faces.SetPageListen(ComboBoxListenAddress->currentData().toString(),
                         quint16(SpinBoxPagePort->value()));
}

QString TRemoteAccessDialog::StateWords(TFace face, const QString& listening) const
{
    if (!Faces.LineHeld())
        return Faces.LineHolder().isEmpty() ? QStringLiteral("Waits for the window's line.")
                                             : QStringLiteral("Not served by this window.");
    if (!Faces.Served(face))
        return QStringLiteral("Off.");
    const QString problem = Faces.Problem(face);
    if (Faces.Listening(face))
        return problem.isEmpty()
                   ? listening
                   : QStringLiteral("%1 No new secret: %2").arg(listening, problem);
    if (!problem.isEmpty())
        return QStringLiteral("Not served: %1").arg(problem);
    return QStringLiteral("Not served yet.");
}

QString TRemoteAccessDialog::ClientWords(const QList<TRemoteClient>& clients)
{
    if (clients.isEmpty())
        return QStringLiteral("none");
    QStringList lines;
    for (const TRemoteClient& client : clients)
        lines.append(QStringLiteral("%1, %2, since %3")
                         .arg(client.address, client.kind,
                              client.since.toLocalTime().toString(QStringLiteral("HH:mm:ss"))));
    return lines.join('\n');
}

void TRemoteAccessDialog::ShowFaces()
{
    const TRemoteSettings& settings = Faces.Settings();
    const bool held = Faces.LineHeld();
    const bool heldByAnother = !held && !Faces.LineHolder().isEmpty();
    LabelLine->setVisible(!held);
    LabelLine->setText(
        heldByAnother
            ? QStringLiteral("The line is held by %1, which serves its remote page and PJLink "
                             "when they are switched on there; this window serves none of "
                             "them meanwhile.")
                  .arg(Faces.LineHolder())
            : QStringLiteral("This window does not hold its line yet (its port is not open): "
                             "the faces switched on here start once it does."));
    for (const auto& [box, face] : {std::pair{CheckBoxServePage, TFace::Page},
                                    std::pair{CheckBoxServePjlink, TFace::Pjlink}}) {
        box->setEnabled(!heldByAnother);
        box->setChecked(!heldByAnother && Faces.Served(face));
    }
    ButtonNewCode->setEnabled(!heldByAnother);
    ButtonNewPassword->setEnabled(!heldByAnother);
    if (ComboBoxListenAddress->currentData().toString() != settings.PageHost)
        FillListenAddresses();
    for (const auto& [box, port] : {std::pair{SpinBoxPagePort, settings.PagePort},
                                    std::pair{SpinBoxPjlinkPort, settings.PjlinkBasePort}}) {
        const QSignalBlocker quiet(box);
        box->setValue(port);
    }

    const QString address = Faces.PageAddress();
    LabelPageState->setText(StateWords(TFace::Page, QStringLiteral("Serving: open the address "
                                                                   "below on a phone or tablet "
                                                                   "and enter the code.")));
    LabelPageAddress->setText(address.isEmpty() ? QStringLiteral("-") : address);
    // The line's owner asks for secrets of its own files.
    const QString code = heldByAnother ? QString() : Faces.Secret(TFace::Page);
    LabelAccessCode->setText(code.isEmpty() ? QStringLiteral("-") : code);
    if (address != QrText) {
        QrText = address;
        int width = 0;
        const QList<bool> modules =
            address.isEmpty() ? QList<bool>() : Faces.QrModules(address, &width);
        QrCodePage->SetModules(modules, width);
    }
    LabelPageClients->setText(ClientWords(Faces.Clients(TFace::Page)));
    LabelWrongCodes->setText(
        QStringLiteral("Wrong codes tried: %1").arg(Faces.WrongSecrets(TFace::Page)));

    const int basePort = settings.PjlinkBasePort;
    LabelPjlinkPorts->setText(QStringLiteral("projector n on port %1 + n - 1, up to %2 for "
                                             "projector 16")
                                  .arg(basePort)
                                  .arg(basePort + 15));
    LabelPjlinkState->setText(StateWords(
        TFace::Pjlink,
        QStringLiteral("Serving the projectors of the range on %1.")
            .arg(settings.PageHost == AllHosts ? QStringLiteral("all addresses")
                                               : settings.PageHost)));
    const QString password = heldByAnother ? QString() : Faces.Secret(TFace::Pjlink);
    LabelPjlinkPassword->setText(password.isEmpty() ? QStringLiteral("-") : password);
    LabelPjlinkClients->setText(ClientWords(Faces.Clients(TFace::Pjlink)));
    LabelWrongPasswords->setText(
        QStringLiteral("Wrong passwords tried: %1").arg(Faces.WrongSecrets(TFace::Pjlink)));
}

void TRemoteAccessDialog::ButtonNewCodeClick()
{
    Faces.NewSecret(TFace::Page);
}

void TRemoteAccessDialog::ButtonNewPasswordClick()
{
    Faces.NewSecret(TFace::Pjlink);
}
