// The network faces (menu "Tools", "Remote access..."): the remote page and PJLink, which the
// program hands to the window (WindowFaces.h); the dialog switches and shows them.

#include "FMain.h"
#include "RemoteAccessDialog.h"
#include "WindowFaces.h"

#include <QAction>
#include <QMenu>

void TFormMain::BuildRemoteAccess()
{
    RemoteAccess1 = Tools1->addAction(QStringLiteral("&Remote access..."));
    RemoteAccess1->setEnabled(false);
    connect(RemoteAccess1, &QAction::triggered, this, &TFormMain::RemoteAccess1Click);
}

void TFormMain::SetNetworkFaces(TWindowFaces* faces)
{
    delete std::exchange(RemoteAccessDialog, nullptr);
    NetworkFaces = faces;
    RemoteAccess1->setEnabled(faces != nullptr);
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
