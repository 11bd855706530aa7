// The "RCU" page: remote-control keys, pause and text switches, colour setup.
// PLACEHOLDER: empty until its concern is built.

#include "FMain.h"

void TFormMain::ButtonRCUClick(QObject*) {}
void TFormMain::ButtonChangePotClick(QObject*) {}
void TFormMain::ButtonToAllClick(QObject*) {}
void TFormMain::BuildRcuPage() {}
