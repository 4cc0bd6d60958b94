// Aircraft and simulator operations of the Autopilot record.
#include "flightcontrol/autopilot.h"

// The simulator link transmits these once the aircraft controls are connected to it; until then
// the request has nowhere to go.
void Autopilot::set_timeacc(double) {}
void Autopilot::operate_brakes(double) {}
