// The "Fast Setup" page, the look at the command line and unattended runs.
// PLACEHOLDER: empty until its concern is built.

#include "FMain.h"

void TFormMain::ButtonV3Click() {}
void TFormMain::ButtonV2Click() {}
void TFormMain::StartFastSetup(const QString&) {}
void TFormMain::TimerStartupTimer() {}
void TFormMain::BuildFastSetupPage() {}
