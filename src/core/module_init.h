#pragma once
// The program's start-up state as the core sees it, and the module initialisation on the first
// aircraft data.

extern bool ap_panel_up;             // the autopilot panel exists (its console and the cycle run with it)
extern bool initmodule;              // the module initialisation on the first aircraft data has run
extern bool initmodule_dlgreadings;  // keep the set-points loaded from the settings at start

// The module initialisation on the first aircraft data: the present heading, vertical speed,
// speed and altitude become the set-points, the breadcrumb track and the flight record restart.
void init_module();
