// Creation, menu, page control, the "Config" page, settings and projector selection.
// PLACEHOLDER: empty until its concern is built.

#include "FMain.h"

TFormMain::TFormMain(TFormMainOptions options, QWidget* parent) : QMainWindow(parent), Options(std::move(options)) {}
TFormMain::~TFormMain() = default;
void TFormMain::FormCreate() {}
void TFormMain::FormDestroy() {}
void TFormMain::SetComPortIndex(int) {}
void TFormMain::SetFirstProjector(int) {}
void TFormMain::SetLastProjector(int) {}
void TFormMain::SetCurrentProjector(int) {}
void TFormMain::ComboBoxComPortChange() {}
void TFormMain::ComboBoxFirstVPRChange() {}
void TFormMain::ComboBoxLastVPRChange() {}
void TFormMain::RadioGroupProjectorClick() {}
void TFormMain::RebuildProjectorList() {}
void TFormMain::SetUnattended(bool) {}
void TFormMain::Exit1Click() {}
void TFormMain::About1Click() {}
void TFormMain::BuildConfigPage() {}
