// The "Blocks" page: block editor and block files.
// PLACEHOLDER: empty until its concern is built.

#include "FMain.h"

void TFormMain::ButtonWriteBlockClick() {}
void TFormMain::ButtonClearBlockClick() {}
void TFormMain::ButtonLoadFromDiskClick() {}
void TFormMain::ButtonSaveToDiskClick() {}
void TFormMain::BuildBlocksPage() {}
