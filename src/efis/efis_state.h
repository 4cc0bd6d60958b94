#pragma once
// The EFIS panel as the desktop sees it.

class QWidget;

extern QWidget* hEfisWindow;  // null while the EFIS panel does not exist

// Draws one frame of the map (only while the EFIS panel exists).
void UpdateRadarDlg();

// A flight plan with a route was loaded: the panel's route buttons ("center", "W+", "W-") step
// through it from now on. Nothing without a panel.
void efis_enable_route_buttons();

// The map shows the aircraft's latitude and longitude (the main menu's switch).
extern bool display_latlon;
