// Send queue, send tick, data event, acknowledgement step and traffic log.
// PLACEHOLDER: empty until its concern is built.

#include "FMain.h"

void TFormMain::QueueFrame(const QByteArray&) {}
void TFormMain::Log(const QString&) {}
quint8 TFormMain::TakeByte() { return 0; }
void TFormMain::SetAwaitedAnswers(int) {}
void TFormMain::SetTimeoutCounter(int) {}
void TFormMain::SetErrorFlag(bool) {}
void TFormMain::TimerSendTimer() {}
void TFormMain::CommPortDriver1ReceiveData(const QByteArray&) {}
void TFormMain::CommPortDriver1DeviceLost(const QString&) {}
void TFormMain::ButtonClearSendQueueClick() {}
void TFormMain::ButtonClearLogClick() {}
void TFormMain::CheckBoxErrorFlagClick() {}
