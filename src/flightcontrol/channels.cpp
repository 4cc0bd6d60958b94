// The four autopilot channels. Each does nothing while its engage flag is 0.
#include "flightcontrol/steps.h"

// Not yet flown: the channels come with the control laws.
void process_vertical_autopilot() {}
void process_horizontal_autopilot() {}
void process_compoundfunctions() {}
void process_speed() {}
