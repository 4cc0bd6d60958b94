#include "flightcontrol/manoeuvres.h"

#include "flightcontrol/steps.h"

int trackingmode = 0;
int trackingtarget = 0;
int trackingtargets = 0;
int ltrackingtarget = 0;

// Not yet flown: the manoeuvres come with their own set-up commands.
void process_tracking() {}
