// Block programs: read all sources, write all sources.
// PLACEHOLDER: empty until its concern is built.

#include "FMain.h"

void TFormMain::ButtonReadAllClick() {}
void TFormMain::ButtonWriteAllClick() {}
void TFormMain::ButtonStopPrgClick() {}
void TFormMain::SetSeqRunning(bool) {}
void TFormMain::SeqLog(const QString&) {}
void TFormMain::TimerBlocksTimer() {}
