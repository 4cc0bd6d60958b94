#include "efis/efis_state.h"

QWidget* hEfisWindow = nullptr;

// The moving map is not drawn yet: the EFIS panel is never created, so this is not called.
void UpdateRadarDlg() {}
