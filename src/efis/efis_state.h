#pragma once
// The EFIS panel as the rest of the program sees it.

class QWidget;

extern QWidget* hEfisWindow;  // null while the EFIS panel does not exist

// Draws one frame of the map (only while the EFIS panel exists).
void UpdateRadarDlg();
