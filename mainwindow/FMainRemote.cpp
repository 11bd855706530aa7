// The network faces (menu "Tools", "Remote access..."): the remote page and PJLink, which the
// program hands to the window (RemoteAccess.h); the dialog switches and shows them.

#include "FMain.h"
#include "RemoteAccess.h"
#include "RemoteAccessDialog.h"

#include <QAction>
#include <QMenu>

void TFormMain::BuildRemoteAccess()
{
    RemoteAccess1 = Tools1->addAction(QStringLiteral("&Remote access..."));
    RemoteAccess1->setEnabled(false);
    connect(RemoteAccess1, &QAction::triggered, this, &TFormMain::RemoteAccess1Click);
}

void TFormMain::SetRemoteAccess(TRemoteAccess* access)
{
    delete std::exchange(RemoteAccessDialog, nullptr);
    RemoteAccess = access;
    RemoteAccess1->setEnabled(access != nullptr);
}

void TFormMain::RemoteAccess1Click()
{
    if (!RemoteAccess)
        return;
    if (!RemoteAccessDialog)
        RemoteAccessDialog = new TRemoteAccessDialog(*RemoteAccess, this);
    RemoteAccessDialog->show();
    RemoteAccessDialog->raise();
    RemoteAccessDialog->activateWindow();
}
