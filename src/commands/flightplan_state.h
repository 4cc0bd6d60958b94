#pragma once
// Flight-plan switches shared between the menu, the runner and the control cycle.

extern bool fp_mustload;    // the menu asked for "load fp" at the next cycle
extern bool fp_mustimport;  // the menu asked for "import fp"
extern bool fp_mustrun;     // the menu asked for "run fp"
extern bool fp_loaded;
extern bool fp_imported;
extern bool fp_running;
extern bool fp_saved;
extern bool blocktimeacc;   // while set, every cycle forces the simulation rate to 1
