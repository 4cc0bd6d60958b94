// Waypoint sequencing and track recording.
#include "flightcontrol/steps.h"

// Not yet flown: the waypoint check and the recording come with navigation.
void process_recording() {}
void process_waypointcheck() {}
