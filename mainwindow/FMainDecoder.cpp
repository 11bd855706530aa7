// Answer records and block answers.
// PLACEHOLDER: empty until its concern is built.

#include "FMain.h"

bool TFormMain::DecodeRecord() { return true; }
void TFormMain::ShowBlock(const QByteArray&) {}
void TFormMain::SetReportedSource(int) {}
