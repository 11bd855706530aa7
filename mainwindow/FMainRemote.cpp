// The network faces (menu "Tools", "Remote access..."): the remote page and PJLink of the
// window (WindowFaces.h), over the window's desk as they ask it; the dialog switches and shows
// them. They serve only while the window holds its line.

#include "FMain.h"
#include "DailyLogFile.h"
#include "Line.h"
#include "LineLock.h"
#include "LineService.h"
#include "OwnedLinePort.h"
#include "RemoteAccessDialog.h"
#include "RemoteDeskHost.h"
#include "RemoteFacesLoader.h"
#include "SettingsStore.h"
#include "WindowFaces.h"

#include <QAction>
#include <QMenu>

void TFormMain::BuildRemoteAccess()
{
    RemoteAccess1 = Tools1->addAction(QStringLiteral("&Remote access..."));
    RemoteAccess1->setEnabled(false);
    connect(RemoteAccess1, &QAction::triggered, this, &TFormMain::RemoteAccess1Click);

    RemoteDesk = std::make_unique<TRemoteDeskHost>(*Line, [this] {
        return TDeskSettingsOf{DeskSettingsNow(), Settings->fileName()};
    });
    connect(RemoteDesk.get(), &TRemoteDeskHost::Logged, this, [this](const QString& text) {
        if (LogFile)
            LogFile->Append(text);
    });
    OwnFaces = std::make_unique<TWindowFaces>(
        Options.loadRemoteFaces ? Options.loadRemoteFaces : LoadRemoteFaces, *RemoteDesk);
    SetNetworkFaces(OwnFaces.get());
    // A face switched on, now or at the start, takes the line at once: the operator under the
    // dome should not wait for the window's first frame. Once per switching on, after the
    // change in hand is over.
    connect(OwnFaces.get(), &TWindowFaces::Changed, this, &TFormMain::TakeLineForFaces,
            Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &TFormMain::TakeLineForFaces, Qt::QueuedConnection);
}

void TFormMain::TakeLineForFaces()
{
    const bool served = OwnFaces->Served(TWindowFaces::TFace::Page) ||
                        OwnFaces->Served(TWindowFaces::TFace::Pjlink);
    const bool switchedOn = served && !FacesServed;
    FacesServed = served;
    if (switchedOn && OwnedPort && !Service && !Line->PortOpen() && !LineHeldByAnother())
        Line->OpenPort();
}

void TFormMain::TellFacesWhoHoldsTheLine()
{
    RemoteDesk->SetService(Service);
    if (!NetworkFaces)
        return;
    QString holder;
    if (!Service && OwnedPort && !OwnedPort->Line().isEmpty()) {
        if (const std::optional<TLockHolder> other = TLineLock(OwnedPort->Line()).Holder())
            holder = QStringLiteral("%1 (process %2)").arg(other->Program).arg(other->ProcessId);
    }
    NetworkFaces->SetLineHeld(Service != nullptr, holder);
}

void TFormMain::SetNetworkFaces(TWindowFaces* faces)
{
    delete std::exchange(RemoteAccessDialog, nullptr);
    NetworkFaces = faces;
    RemoteAccess1->setEnabled(faces != nullptr);
    TellFacesWhoHoldsTheLine();
}

void TFormMain::RemoteAccess1Click()
{
    if (!NetworkFaces)
        return;
    if (!RemoteAccessDialog)
        RemoteAccessDialog = new TRemoteAccessDialog(*NetworkFaces, this);
    RemoteAccessDialog->show();
    RemoteAccessDialog->raise();
    RemoteAccessDialog->activateWindow();
}
