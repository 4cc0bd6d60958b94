// The horizontal (position) channel: the helicopter hover and vectored landing.
#include "flightcontrol/steps.h"

// Not yet flown: the hover and the vectored landing come with navigation.
void process_horizontal_autopilot() {}
