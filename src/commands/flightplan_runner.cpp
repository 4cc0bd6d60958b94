#include "commands/flightplan_state.h"
#include "flightcontrol/steps.h"

bool fp_mustload = false;
bool fp_mustimport = false;
bool fp_mustrun = false;
bool fp_loaded = false;
bool fp_imported = false;
bool fp_running = false;
bool fp_saved = false;
bool blocktimeacc = false;

// Not yet run: the flight-plan runner comes with the flight-plan commands.
void process_flightplan() {}
