#pragma once
// The frame's windows and start-up state as the rest of the program sees them.

class QWidget;

extern QWidget* hApWindow;  // the autopilot panel; null while it does not exist
extern bool initmodule;     // the module initialisation on the first aircraft data has run
extern bool initmodule_dlgreadings;  // keep the set-points loaded from the settings at start

// The module initialisation on the first aircraft data: the present heading, vertical speed,
// speed and altitude become the set-points, the breadcrumb track and the flight record restart.
void init_module();
